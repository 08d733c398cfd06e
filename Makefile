# Two builds side by side: build/ for the program, build-test/ with the
# sanitizers for the tests. Ninja is used when it is there.
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
WERROR ?= OFF
# How long each fuzz target runs: within `make test`, and for `make fuzz`.
FUZZ_SECONDS ?= 30

.PHONY: run build test unit fuzz bench clean

build:
	cmake -S . -B build $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DKALDOREX_TESTS=OFF -DKALDOREX_WERROR=$(WERROR)
	cmake --build build -j $(JOBS)

run: build
	./build/kaldorex

test: unit fuzz

unit:
	cmake -S . -B build-test $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKALDOREX_SANITIZE=ON -DKALDOREX_WERROR=$(WERROR)
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

# The libFuzzer targets, built with clang, each run for FUZZ_SECONDS.
fuzz:
	CXX=clang++ cmake -S . -B build-fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALDOREX_FUZZ=ON \
	  -DKALDOREX_TESTS=OFF -DKALDOREX_FUZZ_SECONDS=$(FUZZ_SECONDS) -DKALDOREX_WERROR=$(WERROR)
	cmake --build build-fuzz -j $(JOBS)
	cd build-fuzz && ctest --output-on-failure -j $(JOBS)

# Every benchmark beside its anchor, as one table (needs dialog for one anchor).
bench: build
	@command -v dialog >/dev/null || echo "dialog is not installed: apt-get install dialog"
	./build/kaldorex_bench ./build/kaldorex

clean:
	rm -rf build build-test build-fuzz
