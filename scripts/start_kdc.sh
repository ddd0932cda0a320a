#!/usr/bin/env bash
# Starts a private Kerberos realm on loopback for the Windows log-on tests (Negotiate, Kerberos,
# NTLM): a KDC with the realm REPORTS.TEST, the user "kuser", the service principal
# HTTP/localhost, a keytab for the server, a keytab for the user (so tests can kinit without a
# prompt) and a user file for the NTLM mechanism.
#
# Everything lives in $RS_KDC_DIR (default /var/lib/reportserver-kdc) with its own krb5.conf and
# kdc.conf, and the KDC listens on its own port: the machine's Kerberos set-up is not touched.
# Idempotent: the database, principals and keytabs are made only when missing; the KDC is started
# only when it is not running. Needs root (the packages krb5-kdc and krb5-admin-server).
# tests/e2e/test_windows_logon.py reads $RS_KDC_DIR/kdc.env and skips when it is missing.
set -euo pipefail

DIR=${RS_KDC_DIR:-/var/lib/reportserver-kdc}
REALM=REPORTS.TEST
PORT=${RS_KDC_PORT:-61088}
USER_NAME=kuser
USER_PASSWORD=kuser-secret-1
NTLM_DOMAIN=REPORTS
SERVICE=HTTP/localhost

for tool in krb5kdc kdb5_util kadmin.local kinit; do
  command -v "$tool" > /dev/null || { echo "start_kdc: $tool missing (packages krb5-kdc, krb5-admin-server, krb5-user)" >&2; exit 1; }
done

mkdir -p "$DIR"
chmod 755 "$DIR"

# The client and the server side share one profile; host names are taken as written, so the
# service name for http://localhost/ is HTTP/localhost whatever the resolver says.
cat > "$DIR/krb5.conf.new" <<EOF
[libdefaults]
  default_realm = $REALM
  dns_lookup_kdc = false
  dns_lookup_realm = false
  dns_canonicalize_hostname = false
  rdns = false
  udp_preference_limit = 1
[realms]
  $REALM = {
    kdc = 127.0.0.1:$PORT
  }
[domain_realm]
  localhost = $REALM
EOF
mv "$DIR/krb5.conf.new" "$DIR/krb5.conf"

cat > "$DIR/kdc.conf.new" <<EOF
[kdcdefaults]
  kdc_ports = $PORT
  kdc_tcp_ports = $PORT
[realms]
  $REALM = {
    database_name = $DIR/principal
    key_stash_file = $DIR/stash
    acl_file = $DIR/kadm5.acl
    max_life = 10h
    supported_enctypes = aes256-cts-hmac-sha1-96:normal aes128-cts-hmac-sha1-96:normal
  }
[logging]
  kdc = FILE:$DIR/kdc.log
EOF
mv "$DIR/kdc.conf.new" "$DIR/kdc.conf"
touch "$DIR/kadm5.acl"

export KRB5_CONFIG=$DIR/krb5.conf
export KRB5_KDC_PROFILE=$DIR/kdc.conf

if [ ! -f "$DIR/principal" ]; then
  kdb5_util create -s -r "$REALM" -P "$(head -c 24 /dev/urandom | base64)" > /dev/null
fi

principal_exists() { kadmin.local -q "getprinc $1" 2>/dev/null | grep -q "^Principal: $1@"; }
principal_exists "$USER_NAME" || kadmin.local -q "addprinc -pw $USER_PASSWORD $USER_NAME" > /dev/null
principal_exists "$SERVICE" || kadmin.local -q "addprinc -randkey $SERVICE" > /dev/null
# -norandkey exports the keys as they are, so running this again never invalidates a keytab.
if [ ! -s "$DIR/http.keytab" ]; then
  kadmin.local -q "ktadd -norandkey -k $DIR/http.keytab $SERVICE" > /dev/null
fi
if [ ! -s "$DIR/user.keytab" ]; then
  kadmin.local -q "ktadd -norandkey -k $DIR/user.keytab $USER_NAME" > /dev/null
fi
# The server runs as whoever runs the tests.
chmod 644 "$DIR/http.keytab" "$DIR/user.keytab"

# The NTLM mechanism checks passwords against this file (domain:user:password).
echo "$NTLM_DOMAIN:$USER_NAME:$USER_PASSWORD" > "$DIR/ntlm_users"
chmod 644 "$DIR/ntlm_users"

running() { [ -f "$DIR/kdc.pid" ] && kill -0 "$(cat "$DIR/kdc.pid")" 2>/dev/null; }
start() {
  rm -f "$DIR/kdc.pid"  # a stale one would pass for the new KDC's
  krb5kdc -P "$DIR/kdc.pid" || return 0
  for _ in $(seq 1 50); do running && break; sleep 0.1; done
}
# A ticket proves the realm answers. A KDC that is just going down (or just starting) may need a
# moment, so there are a few rounds of starting it and asking.
check_cache=$(mktemp)
answered=""
for _ in $(seq 1 5); do
  running || start
  for _ in $(seq 1 10); do
    if KRB5CCNAME=FILE:$check_cache kinit -k -t "$DIR/user.keytab" "$USER_NAME@$REALM" 2>/dev/null; then
      answered=yes
      break 2
    fi
    sleep 0.3
  done
done
rm -f "$check_cache"
[ -n "$answered" ] || { echo "start_kdc: no ticket from the KDC (see $DIR/kdc.log)" >&2; exit 1; }

cat > "$DIR/kdc.env.new" <<EOF
KRB5_CONFIG=$DIR/krb5.conf
REALM=$REALM
USER=$USER_NAME
PASSWORD=$USER_PASSWORD
NTLM_DOMAIN=$NTLM_DOMAIN
SERVICE=$SERVICE
KEYTAB=$DIR/http.keytab
USER_KEYTAB=$DIR/user.keytab
NTLM_USER_FILE=$DIR/ntlm_users
EOF
mv "$DIR/kdc.env.new" "$DIR/kdc.env"
echo "start_kdc: realm $REALM on 127.0.0.1:$PORT, user $USER_NAME, service $SERVICE ($DIR/kdc.env)"
