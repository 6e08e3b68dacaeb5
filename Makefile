# The one entry point. Every target first makes sure the machine has what it needs.
JOBS ?= $(shell n=$$(nproc); [ $$n -gt 8 ] && n=8; echo $$n)

.PHONY: deps configure build build-asan test demo bench clean

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake --preset host >/dev/null
	@cmake --preset host-asan >/dev/null
	@cmake --preset win32 >/dev/null

build: configure
	cmake --build --preset host -j $(JOBS)
	cmake --build --preset win32 -j $(JOBS)

build-asan: configure
	cmake --build --preset host-asan -j $(JOBS)

test: build build-asan
	@./scripts/run-tests.sh

bench: build
	@./build/host/bin/paint_benchmark --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

demo: build
	@./scripts/demo.sh

clean:
	rm -rf build
