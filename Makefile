# make run   — install what is missing, build, serve the default site on http://127.0.0.1:8080/
# make test  — install what is missing, build, run every test (unit, fuzz corpora, end-to-end)
# make bench — build and run the benchmarks; make fuzz — run the fuzzers for a while
# make install — the server, its default site and its systemd service (PREFIX, DESTDIR as usual)

BUILD      := build
TEST_BUILD := build-test
FUZZ_BUILD := build-fuzz
TSAN_BUILD := build-tsan
PYTHON     := /usr/bin/python3
GENERATOR  := -G Ninja

.PHONY: all bootstrap build run test unit tsan e2e bench fuzz clean install

# Where `make install` puts things: binaries in $(PREFIX)/bin, the default site (copied into
# /var/lib/reportserver at the service's first start) in $(DATADIR)/reportserver/site, and the
# unit, account and folder snippets where systemd looks under the prefix (/usr/local/lib/... and
# /usr/lib/... are both searched). The service's own folders are always /var/lib and /var/log.
PREFIX         ?= /usr/local
DATADIR        ?= $(PREFIX)/share
LIBEXECDIR     ?= $(PREFIX)/libexec
SYSTEMDUNITDIR ?= $(PREFIX)/lib/systemd/system
SYSUSERSDIR    ?= $(PREFIX)/lib/sysusers.d
TMPFILESDIR    ?= $(PREFIX)/lib/tmpfiles.d
BINDIR         := $(PREFIX)/bin
SITEDIR        := $(DATADIR)/reportserver/site
# The site as shipped: not the logs, cache or session folders a local run leaves in site/.
SITE_FILES     := conf templates reports htdocs/index.html htdocs/favicon.ico data/demo.sqlite

all: build

bootstrap:
	@bash scripts/bootstrap.sh

build: bootstrap
	@cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DRS_TESTS=OFF > /dev/null
	@cmake --build $(BUILD)

run: build
	./$(BUILD)/bin/reportserver --config-folder site/conf

# Unit tests run under AddressSanitizer and UndefinedBehaviorSanitizer.
unit: bootstrap
	@cmake -S . -B $(TEST_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DRS_SANITIZE=ON > /dev/null
	@cmake --build $(TEST_BUILD)
	@cd $(TEST_BUILD) && ctest --output-on-failure

# The tests that run threads at once, under ThreadSanitizer (tests/unit/CMakeLists.txt lists them).
tsan: bootstrap
	@cmake -S . -B $(TSAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRS_TSAN=ON > /dev/null
	@cmake --build $(TSAN_BUILD) --target unit_stress unit_platform unit_engine unit_server
	@cd $(TSAN_BUILD) && ctest --output-on-failure -R '^tsan_'

e2e: build
	$(PYTHON) -m pytest -q tests/e2e

test: unit e2e

bench: bootstrap
	@cmake -S . -B $(BUILD)-bench $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DRS_TESTS=OFF -DRS_BENCH=ON > /dev/null
	@cmake --build $(BUILD)-bench
	@for b in $(BUILD)-bench/bin/bench_*; do echo "== $$b"; $$b; done

fuzz: bootstrap
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRS_TESTS=OFF -DRS_FUZZ=ON > /dev/null
	@cmake --build $(FUZZ_BUILD) --target fuzzers
	@for f in $(FUZZ_BUILD)/bin/fuzz_*; do n=$$(basename $$f); echo "== $$n"; \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$n; \
	  $$f -max_total_time=$${FUZZ_SECONDS:-60} $(FUZZ_BUILD)/corpus/$$n tests/fuzz/corpus/$${n#fuzz_} || exit 1; done

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" > /dev/null
	@cd site && files=$$(find $(SITE_FILES) -type f) && for f in $$files; do \
	  install -D -m 0644 "$$f" "$(DESTDIR)$(SITEDIR)/$$f" || exit 1; done
	@install -D -m 0755 service/reportserver-seed-site "$(DESTDIR)$(LIBEXECDIR)/reportserver/reportserver-seed-site"
	@install -d "$(DESTDIR)$(SYSTEMDUNITDIR)"
	@sed -e 's|@BINDIR@|$(BINDIR)|g' -e 's|@DATADIR@|$(DATADIR)|g' -e 's|@LIBEXECDIR@|$(LIBEXECDIR)|g' \
	  service/reportserver.service.in > "$(DESTDIR)$(SYSTEMDUNITDIR)/reportserver.service"
	@chmod 0644 "$(DESTDIR)$(SYSTEMDUNITDIR)/reportserver.service"
	@install -D -m 0644 service/reportserver.sysusers "$(DESTDIR)$(SYSUSERSDIR)/reportserver.conf"
	@install -D -m 0644 service/reportserver.tmpfiles "$(DESTDIR)$(TMPFILESDIR)/reportserver.conf"
	@install -D -m 0644 docs/OPERATIONS.md "$(DESTDIR)$(DATADIR)/doc/reportserver/OPERATIONS.md"
	@echo "Installed under $(DESTDIR)$(PREFIX). To run it as a service (docs/OPERATIONS.md):"
	@echo "  systemd-sysusers; systemd-tmpfiles --create; systemctl daemon-reload; systemctl enable --now reportserver"

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD) $(TSAN_BUILD) $(BUILD)-bench
