# SPDX-License-Identifier: MIT
# Two builds side by side: build/ for the program, build-test/ with the
# sanitizers for the tests. Ninja is used when it is there. Each step first
# checks that the Debian packages it needs are there (scripts/packages) and
# names the missing ones; ./run.sh and ./test.sh install them.
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
WERROR ?= OFF
# How long each fuzz target runs: within `make test`, and for `make fuzz`.
FUZZ_SECONDS ?= 30
# Where `make install` puts the program; DESTDIR is put in front of it.
PREFIX ?= /usr/local

.PHONY: run build test unit unit-libcxx fuzz bench deb install uninstall clean

build:
	@scripts/need-packages --check build
	cmake -S . -B build $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DKALDOREX_TESTS=OFF -DKALDOREX_WERROR=$(WERROR) \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build build -j $(JOBS)

# The run command: builds, then starts the program on the demo tree (or on the
# tree a KALDOREX_DRIVE_ variable names) with ARGS, for example ARGS=--help.
run:
	./run.sh $(ARGS)

# Pictures of the title screen and the main menu in a real xterm, in doc/.
.PHONY: screenshots
screenshots: build
	@scripts/need-packages screenshots
	scripts/screenshots

test: unit unit-libcxx fuzz

unit:
	@scripts/need-packages --check test
	cmake -S . -B build-test $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKALDOREX_SANITIZE=ON -DKALDOREX_TEST_HOOKS=ON -DKALDOREX_WERROR=$(WERROR)
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

# The program and the unit tests once more with clang and libc++ (with its
# checks: KALDOREX_LIBCXX_CHECKS), so that nothing leans on libstdc++ alone:
# macOS and the BSDs use libc++. GoogleTest is built from its sources with the
# same library.
unit-libcxx:
	@scripts/need-packages --check test
	CC=clang CXX=clang++ CXXFLAGS="-stdlib=libc++" LDFLAGS="-stdlib=libc++" cmake -S . -B build-libcxx $(GENERATOR) \
	  -DCMAKE_BUILD_TYPE=Debug -DKALDOREX_LIBCXX_CHECKS=ON -DKALDOREX_BENCH=OFF -DKALDOREX_TEST_HOOKS=ON -DKALDOREX_GTEST_SOURCE=/usr/src/googletest -DKALDOREX_WERROR=$(WERROR)
	cmake --build build-libcxx -j $(JOBS) --target kaldorex unit_tests
	cd build-libcxx && ctest --output-on-failure -j $(JOBS) -L unit

# The libFuzzer targets, built with clang, each run for FUZZ_SECONDS.
fuzz:
	@scripts/need-packages --check test
	CXX=clang++ cmake -S . -B build-fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALDOREX_FUZZ=ON \
	  -DKALDOREX_TESTS=OFF -DKALDOREX_FUZZ_SECONDS=$(FUZZ_SECONDS) -DKALDOREX_WERROR=$(WERROR)
	cmake --build build-fuzz -j $(JOBS)
	cd build-fuzz && ctest --output-on-failure -j $(JOBS)

# Every benchmark beside its anchor, as one table.
bench:
	@scripts/need-packages --check bench
	$(MAKE) build
	./build/kaldorex_bench ./build/kaldorex

# The Debian source package and its binary packages, built from debian/ as a
# distribution builds them, moved into build/ with the .changes and the
# .buildinfo. The time stamps come from the last commit, so two builds of one
# commit give the same .deb bytes. The build and its tests take JOBS jobs,
# unless DEB_BUILD_OPTIONS names a parallel=N of its own.
DEB_VERSION = $(shell dpkg-parsechangelog -S Version 2>/dev/null)
DEB_ARCH = $(shell dpkg-architecture -qDEB_HOST_ARCH 2>/dev/null)
deb:
	@scripts/need-packages --check deb
	case " $$DEB_BUILD_OPTIONS " in *" parallel="*) ;; *) DEB_BUILD_OPTIONS="$$DEB_BUILD_OPTIONS parallel=$(JOBS)" ;; esac; \
	  export DEB_BUILD_OPTIONS; \
	  SOURCE_DATE_EPOCH=$$(git log -1 --format=%ct 2>/dev/null || dpkg-parsechangelog -S Timestamp) \
	  dpkg-buildpackage -us -uc
	mkdir -p build
	mv -f ../kaldorex_$(DEB_VERSION).dsc ../kaldorex_$(DEB_VERSION).tar.xz \
	  ../kaldorex_$(DEB_VERSION)_$(DEB_ARCH).deb ../kaldorex-dbgsym_$(DEB_VERSION)_$(DEB_ARCH).deb \
	  ../kaldorex_$(DEB_VERSION)_$(DEB_ARCH).buildinfo ../kaldorex_$(DEB_VERSION)_$(DEB_ARCH).changes build/

# Each install keeps its record with the files (PREFIX/share/kaldorex/installed
# under DESTDIR: scripts/installed); `make uninstall` with the same PREFIX and
# DESTDIR reads it, also after `make clean` or from another checkout.
install: build
	scripts/installed install build "$(PREFIX)" "$(DESTDIR)"

uninstall:
	@scripts/installed uninstall "$(PREFIX)" "$(DESTDIR)"

clean:
	rm -rf build build-test build-libcxx build-fuzz
