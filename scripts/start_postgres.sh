#!/usr/bin/env bash
# Starts a local PostgreSQL server (Debian's cluster) and loads the demo database into it, so the
# end-to-end tests can prepare the sample reports against PostgreSQL as well as SQLite.
#
# Idempotent: starts the cluster only when it is down, creates the role and the database only
# when missing, and reloads site/data/demo.sql only when it changed since the last load.
# Needs root (or the postgres account through sudo). Prints the connection on success:
#   dbname=reportserver_demo user=reportserver_demo password=reportserver_demo host=127.0.0.1 port=PORT
set -euo pipefail
cd "$(dirname "$0")/.."

NAME=reportserver_demo          # role, password and database
DEMO_SQL=site/data/demo.sql

as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else sudo -u postgres "$@"; fi
}

# The newest installed server version, and its "main" cluster (created when missing).
version=$(ls /usr/lib/postgresql 2>/dev/null | sort -n | tail -1)
if [ -z "$version" ]; then
  echo "start_postgres: PostgreSQL is not installed (Debian package postgresql)" >&2
  exit 1
fi
if ! pg_lsclusters -h | awk -v v="$version" '$1 == v && $2 == "main"' | grep -q .; then
  pg_createcluster --locale C.UTF-8 "$version" main >/dev/null
fi
if ! pg_lsclusters -h | awk -v v="$version" '$1 == v && $2 == "main" && $4 == "online"' | grep -q .; then
  pg_ctlcluster "$version" main start
fi
port=$(pg_lsclusters -h | awk -v v="$version" '$1 == v && $2 == "main" { print $3 }')

for _ in $(seq 1 30); do
  pg_isready -q -h 127.0.0.1 -p "$port" && break
  sleep 1
done
pg_isready -q -h 127.0.0.1 -p "$port" || { echo "start_postgres: the server does not answer on port $port" >&2; exit 1; }

psql_admin() { as_postgres psql -p "$port" -v ON_ERROR_STOP=1 -qtA "$@"; }

if [ "$(psql_admin -c "SELECT 1 FROM pg_roles WHERE rolname = '$NAME'")" != 1 ]; then
  psql_admin -c "CREATE ROLE $NAME LOGIN PASSWORD '$NAME'"
fi
# C collation: text sorts by bytes, as in SQLite, so both databases list rows in the same order.
if [ "$(psql_admin -c "SELECT 1 FROM pg_database WHERE datname = '$NAME'")" != 1 ]; then
  psql_admin -c "CREATE DATABASE $NAME OWNER $NAME ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0"
fi

export PGPASSWORD=$NAME PGOPTIONS="-c client_min_messages=warning"
psql_demo() { psql -h 127.0.0.1 -p "$port" -U "$NAME" -d "$NAME" -v ON_ERROR_STOP=1 -qtA "$@"; }
checksum=$(sha256sum "$DEMO_SQL" | cut -d' ' -f1)
loaded=$(psql_demo -c "SELECT checksum FROM demo_source" 2>/dev/null || true)
if [ "$loaded" != "$checksum" ]; then
  psql_demo -f "$DEMO_SQL" >/dev/null
  psql_demo -c "DROP TABLE IF EXISTS demo_source; CREATE TABLE demo_source (checksum TEXT); INSERT INTO demo_source VALUES ('$checksum')"
  echo "start_postgres: loaded $DEMO_SQL into database $NAME" >&2
fi
echo "dbname=$NAME user=$NAME password=$NAME host=127.0.0.1 port=$port"
