# Wraps CMake: `make` builds Release into build/, `make check` runs every
# test (also built with AddressSanitizer and UndefinedBehaviorSanitizer).
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# The clang tools are the distribution's default version (the clang,
# clang-tidy and clang-format packages); LLVM_SUFFIX=-15 picks another.
LLVM_SUFFIX ?=
CLANGXX ?= clang++$(LLVM_SUFFIX)
CLANG_TIDY ?= clang-tidy$(LLVM_SUFFIX)
CLANG_FORMAT ?= clang-format$(LLVM_SUFFIX)

# `make` alone builds the programs.
.DEFAULT_GOAL := all

# The steps of a target run in the order written (JOBS is for the compiler).
.NOTPARALLEL:

.PHONY: all build windows check-windows package-windows check check-release check-asan check-man check-valgrind demo install uninstall bench fuzz package lint format tidy clean

# deps-TARGET: the Debian packages TARGET needs (deps/packages.txt),
# installed when run as root, or named with the command to install them.
DEPS = deps-build deps-demo deps-check deps-fuzz deps-lint deps-tidy deps-valgrind deps-windows deps-bench
.PHONY: $(DEPS)
$(DEPS):
	@bash deps/ensure.sh $(@:deps-%=%)

all: build

build: deps-build
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

# The three programs cross-built for 64-bit Windows into build-windows/bin/,
# with the unit tests for Windows (build-windows/bin/unit_tests.exe, run
# under Wine).
windows: deps-windows
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS)

# The Windows build tested under Wine (tests/wine/check_windows.sh): its
# unit tests, the end-to-end suite against the .exe files, the same runs of
# the Linux and the Windows build compared, batch files run by cmd.exe, the
# console in a terminal, daydir.cmd from cmd.exe, and the installer (built
# here as package-windows builds it) installed, used and removed in a Wine
# prefix of its own. The Wine prefix of the other tests is made once, in
# build-windows/wine-prefix.
check-windows: deps-check deps-windows package-windows
	cmake --preset release -DBUILD_TESTS=ON >/dev/null
	cmake --build --preset release -j $(JOBS)
	bash tests/wine/check_windows.sh build build-windows

# A zip and an installer for Windows in build-windows/: the three programs,
# daydir.cmd and the manual pages as text; the installer
# (cmake/windows_msi.sh) puts them in Program Files and on the system PATH.
package-windows: windows
	cd build-windows && cpack -G ZIP
	bash cmake/windows_msi.sh build-windows

# Every test; the last line says what skipped and why ("skipped: none").
check: check-release check-asan check-man
	@python3 tests/support/skipped.py build/test-results build-asan/test-results

check-man: deps-check
	for f in man/*.1; do mandoc -T lint -W warning $$f || exit 1; groff -ww -man -Tutf8 $$f >/dev/null || exit 1; done

check-release: deps-check
	cmake --preset release -DBUILD_TESTS=ON >/dev/null
	cmake --build --preset release -j $(JOBS)
	rm -rf build/test-results
	GTEST_OUTPUT=xml:$(CURDIR)/build/test-results/ ctest --preset release

check-asan: deps-check
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	rm -rf build-asan/test-results
	GTEST_OUTPUT=xml:$(CURDIR)/build-asan/test-results/ ctest --preset asan

# The unit tests and the fuzz replays under Valgrind's memcheck, on the
# debug build: any memory error or leak fails. Not part of `check` (it takes
# a while). The test of a started program that cannot be run is left out:
# under Valgrind a failed start shows as a child that ends at once.
# Then the end-to-end suite with every built program (and the interpreter it
# starts) under memcheck, through E2E_WRAPPER: a memory error or a definite
# leak in any run fails its test; the tests bound to timing or to a real
# terminal skip.
VALGRIND = valgrind -q --error-exitcode=1 --leak-check=full
VALGRIND_E2E = valgrind --quiet --error-exitcode=99 --leak-check=full \
  --errors-for-leak-kinds=definite --trace-children=yes
check-valgrind: deps-valgrind
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)
	$(VALGRIND) build-debug/bin/unit_tests --gtest_brief=1 \
	  --gtest_filter=-LinuxHostTest.RunProgramStartsAndWaitsOrRefuses
	for t in build-debug/bin/*_fuzz_replay; do \
	  c=$$(basename $$t _fuzz_replay); \
	  $(VALGRIND) $$t fuzz/corpus/$$c fuzz/crashes/$$c || exit 1; \
	done
	E2E_WRAPPER="$(VALGRIND_E2E)" build-debug/bin/e2e_tests --gtest_brief=1

demo: deps-demo build
	bash tests/demo.sh build/bin

install: build
	cmake --install build --prefix "$(PREFIX)"

# Removes what `make install` installed (listed in build/install_manifest.txt),
# under the same DESTDIR.
uninstall:
	cmake -DMANIFEST=build/install_manifest.txt -P cmake/uninstall.cmake

# The Windows build's rows run under Wine, in the prefix of check-windows.
bench: deps-bench deps-windows windows
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	bash -c '. tests/wine/wine_env.sh build-windows && \
	  python3 bench/run.py build/bin --windows build-windows/bin'
	python3 bench/key_wait.py build/bin
	python3 bench/name_lookup.py build/bin

# Runs every fuzz target for FUZZ_SECONDS (default 60) from its seed corpus;
# new findings land in build-fuzz/findings/<target>/.
FUZZ_SECONDS ?= 60
fuzz: deps-fuzz
	cmake --preset fuzz -DCMAKE_CXX_COMPILER=$(CLANGXX) >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	bash fuzz/run.sh build-fuzz/bin $(FUZZ_SECONDS)

package: build
	cd build && cpack -G DEB

lint: deps-lint
	$(CLANG_FORMAT) --dry-run --Werror $$(git ls-files '*.cc' '*.h')

format:
	$(CLANG_FORMAT) -i $$(git ls-files '*.cc' '*.h')

# clang-tidy with the checks in .clang-tidy over every .cc file the builds
# compile, on the compile commands of a Debug build (TIDY_BUILD); any finding
# fails.
TIDY_BUILD ?= build-debug
# What only the Windows build compiles (the Windows host, and the launcher
# and the file holder of the tests under Wine) is checked on the compile
# commands of a Debug cross build, with the cross compiler's C++ headers.
TIDY_WINDOWS_BUILD ?= build-windows-tidy
MINGW_CXX = x86_64-w64-mingw32-g++-posix
# The project's .cc files that the build in folder $(1) compiles, each once.
built_sources = sed -n 's|^ *"file": "$(CURDIR)/\(.*\.cc\)"$$|\1|p' \
  $(1)/compile_commands.json | sort -u
tidy: deps-tidy
	cmake -S . -B $(TIDY_BUILD) -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTS=ON >/dev/null
	$(call built_sources,$(TIDY_BUILD)) | xargs -P $(JOBS) -n 4 \
	  $(CLANG_TIDY) -p $(TIDY_BUILD) \
	  --quiet --warnings-as-errors='*' --extra-arg=-Wno-unknown-warning-option
	cmake -S . -B $(TIDY_WINDOWS_BUILD) \
	  --toolchain cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTS=ON >/dev/null
	headers=/usr/lib/gcc/x86_64-w64-mingw32/$$($(MINGW_CXX) -dumpversion)/include/c++; \
	$(call built_sources,$(TIDY_WINDOWS_BUILD)) | \
	  grep -vxF "$$($(call built_sources,$(TIDY_BUILD)))" | xargs -P $(JOBS) -n 4 \
	  $(CLANG_TIDY) -p $(TIDY_WINDOWS_BUILD) \
	  --quiet --warnings-as-errors='*' --extra-arg=-Wno-unknown-warning-option \
	  --extra-arg=-isystem$$headers \
	  --extra-arg=-isystem$$headers/x86_64-w64-mingw32 \
	  --extra-arg=-isystem$$headers/backward

clean:
	rm -rf build build-debug build-asan build-fuzz build-windows build-windows-tidy
