# Thin front door: each target does its own set-up on a fresh Debian 12 machine.
WERROR ?= $(if $(CI),ON,OFF)
JOBS ?= $(shell nproc)

.PHONY: deps web-deps fuzz-deps format-deps play test bench bench-web build release package web headless-web serve audit-web test-web fuzz format format-check clean

deps:
	./scripts/install-deps

build: deps
	cmake --preset dev -DTHRONG_WERROR=$(WERROR)
	cmake --build --preset dev -j $(JOBS)

release: deps
	cmake --preset release -DTHRONG_WERROR=$(WERROR)
	cmake --build --preset release -j $(JOBS)

# The Debian package of the release build, build/release/throng_<version>_<arch>.deb:
# sudo apt install ./build/release/throng_*.deb, then throng.
package: release
	cd build/release && cpack -G DEB
	@ls -l build/release/throng_*.deb

# A window where there is a display; elsewhere a headless match that prints what happens.
play: release
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then ./build/release/throng; \
	else ./build/release/throng --headless --autoplay; fi

test: build
	ctest --preset dev

bench: release
	./build/release/bench_ecs
	./build/release/bench_contacts
	./build/release/bench_engagement
	./build/release/bench_pipeline
	./build/release/bench_crowds
	./build/release/bench_render

fuzz-deps:
	./scripts/install-deps fuzz

# The libFuzzer targets (Clang), each run FUZZ_SECONDS from the corpus in tests/fuzz.
FUZZ_SECONDS ?= 60
fuzz: fuzz-deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	./scripts/fuzz $(FUZZ_SECONDS)

format-deps:
	./scripts/install-deps format

# The C++ of src/, tests/ and bench/ laid out as .clang-format says (clang-format 14),
# in place; format-check only lists the files that differ, and fails if any do.
format: format-deps
	./scripts/format

format-check: format-deps
	./scripts/format --check

web-deps: deps
	./scripts/install-web-deps

# The browser build in build/web: our page, throng.js, throng.wasm and the data,
# under names with their contents' digest (build/web/files.json lists them).
web: web-deps
	NODE_PATH=/usr/share/nodejs cmake --preset web -DTHRONG_WERROR=$(WERROR)
	NODE_PATH=/usr/share/nodejs cmake --build --preset web -j $(JOBS)
	@./scripts/web-size build/web

# The headless runner built to WebAssembly (a .js and its .wasm), run by Node:
#   node build/web-cmake/throng-headless.js --headless --autoplay --seed 1
# plays the match the desktop program plays, to the same stateHash.
headless-web: web-deps
	NODE_PATH=/usr/share/nodejs cmake --preset web -DTHRONG_WERROR=$(WERROR)
	NODE_PATH=/usr/share/nodejs cmake --build --preset web -j $(JOBS) --target throng_headless

# The benchmarks and the headless runner built to WebAssembly (build/web-bench),
# run by Node in turns with the native ones: the browser's cost side by side.
bench-web: web-deps release
	./scripts/fetch-benchmark-source
	NODE_PATH=/usr/share/nodejs cmake --preset web-bench -DTHRONG_WERROR=$(WERROR)
	NODE_PATH=/usr/share/nodejs cmake --build --preset web-bench -j $(JOBS) --target bench_pipeline throng_headless
	./scripts/bench-web

# For a phone or a browser on this machine; loopback only. Sends the files
# compressed (their .br or .gz beside them) when the browser accepts it.
PORT ?= 8000
serve: web
	./scripts/serve build/web --port $(PORT)

# Lighthouse's scores of the browser build served compressed (pinned in
# tools/audit; the report is left in build/web-audit).
audit-web: web
	./scripts/audit-web build/web

# Plays the browser build in headless Chromium with a phone's touch screen;
# the fixed-step matches are compared with the desktop build's headless runs.
test-web: web build
	cd tests/web && node --test --test-reporter=spec

clean:
	rm -rf build
