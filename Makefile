# Two builds side by side: build/ for the program, build-test/ with the
# sanitizers for the tests. Ninja is used when it is there. Each step first
# installs the Debian packages it needs (scripts/packages).
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
WERROR ?= OFF
# How long each fuzz target runs: within `make test`, and for `make fuzz`.
FUZZ_SECONDS ?= 30
# Where `make install` puts the program; DESTDIR is put in front of it.
PREFIX ?= /usr/local

.PHONY: run build test unit unit-libcxx fuzz bench deb install uninstall clean

build:
	@scripts/need-packages build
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
	@scripts/need-packages test
	cmake -S . -B build-test $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKALDOREX_SANITIZE=ON -DKALDOREX_TEST_HOOKS=ON -DKALDOREX_WERROR=$(WERROR)
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

# The program and the unit tests once more with clang and libc++ (with its
# assertions), so that nothing leans on libstdc++ alone: macOS and the BSDs
# use libc++. GoogleTest is built from its sources with the same library.
LIBCXX_FLAGS := -stdlib=libc++ -D_LIBCPP_ENABLE_ASSERTIONS=1
unit-libcxx:
	@scripts/need-packages test
	CC=clang CXX=clang++ CXXFLAGS="$(LIBCXX_FLAGS)" LDFLAGS="-stdlib=libc++" cmake -S . -B build-libcxx $(GENERATOR) \
	  -DCMAKE_BUILD_TYPE=Debug -DKALDOREX_BENCH=OFF -DKALDOREX_TEST_HOOKS=ON -DKALDOREX_GTEST_SOURCE=/usr/src/googletest -DKALDOREX_WERROR=$(WERROR)
	cmake --build build-libcxx -j $(JOBS) --target kaldorex unit_tests
	cd build-libcxx && ctest --output-on-failure -j $(JOBS) -L unit

# The libFuzzer targets, built with clang, each run for FUZZ_SECONDS.
fuzz:
	@scripts/need-packages test
	CXX=clang++ cmake -S . -B build-fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALDOREX_FUZZ=ON \
	  -DKALDOREX_TESTS=OFF -DKALDOREX_FUZZ_SECONDS=$(FUZZ_SECONDS) -DKALDOREX_WERROR=$(WERROR)
	cmake --build build-fuzz -j $(JOBS)
	cd build-fuzz && ctest --output-on-failure -j $(JOBS)

# Every benchmark beside its anchor, as one table.
bench:
	@scripts/need-packages bench
	$(MAKE) build
	./build/kaldorex_bench ./build/kaldorex

# A Debian package of the program, in build/.
deb:
	@scripts/need-packages deb
	$(MAKE) build PREFIX=/usr
	cd build && cpack -G DEB

install: build
	DESTDIR="$(DESTDIR)" cmake --install build

# Removes what the last `make install` put there (build/install_manifest.txt
# lists it without DESTDIR), and the program's documentation directory.
uninstall:
	@test -f build/install_manifest.txt || { echo "nothing installed from this build"; exit 1; }
	sed 's|^|$(DESTDIR)|' build/install_manifest.txt | xargs -d '\n' rm -f --
	sed -n 's|^\(.*/kaldorex\)/README.md$$|$(DESTDIR)\1|p' build/install_manifest.txt | xargs -r -d '\n' rmdir --
	rm -f build/install_manifest.txt

clean:
	rm -rf build build-test build-libcxx build-fuzz
