# Thin front door: each target does its own set-up on a fresh Debian 12 machine.
WERROR ?= $(if $(CI),ON,OFF)
JOBS ?= $(shell nproc)

.PHONY: deps play test bench build release clean

deps:
	./scripts/install-deps

build: deps
	cmake --preset dev -DTHRONG_WERROR=$(WERROR)
	cmake --build --preset dev -j $(JOBS)

release: deps
	cmake --preset release -DTHRONG_WERROR=$(WERROR)
	cmake --build --preset release -j $(JOBS)

# A window where there is a display; elsewhere a headless match that prints what happens.
play: release
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then ./build/release/throng; \
	else ./build/release/throng --headless --seconds 60; fi

test: build
	ctest --preset dev

bench: release
	./build/release/bench_ecs
	./build/release/bench_contacts
	./build/release/bench_engagement
	./build/release/bench_pipeline
	./build/release/bench_render

clean:
	rm -rf build
