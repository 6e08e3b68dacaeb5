# The one entry point. Every target first makes sure the machine has what it needs.
JOBS ?= $(shell n=$$(nproc); [ $$n -gt 8 ] && n=8; echo $$n)

.PHONY: deps configure build build-asan build-fuzz test fuzz demo bench release clean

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

# The fuzzers are a tree of their own: libFuzzer comes with clang.
build-fuzz: deps
	@cmake -S tests/fuzz -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	cmake --build build/fuzz -j $(JOBS)

test: build build-asan build-fuzz
	@./scripts/run-tests.sh

# Each fuzzer for FUZZ_SECONDS (make fuzz FUZZ_SECONDS=600); fails on any finding.
FUZZ_SECONDS ?= 60
fuzz: build-fuzz
	@FUZZ_SECONDS=$(FUZZ_SECONDS) ./scripts/run-fuzz.sh

# Every benchmark beside its reference, in turns: a table here, the figures in
# build/bench/results.json. Not part of `make test`: figures are reported, not gated.
bench: build
	@python3 bench/run_benchmarks.py

demo: build
	@./scripts/demo.sh

# What an operator downloads: dist/ with the unstamped launcher, the kit for Linux and for
# Windows, the operator's guide and SHA256SUMS. Only what goes into it is built.
release: deps
	@cmake --preset host >/dev/null
	@cmake --preset win32 >/dev/null
	cmake --build --preset host -j $(JOBS) --target microclient-kit
	cmake --build --preset win32 -j $(JOBS) --target microclient microclient-kit
	@./scripts/make-release.sh

clean:
	rm -rf build dist
