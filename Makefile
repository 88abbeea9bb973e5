# Wraps CMake: `make` builds Release into build/, `make check` runs every
# test (also built with AddressSanitizer and UndefinedBehaviorSanitizer).
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all build check check-release check-asan check-man demo install bench fuzz package lint format clean

all: build

build:
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

check: check-release check-asan check-man

check-man:
	for f in man/*.1; do mandoc -T lint -W warning $$f || exit 1; groff -ww -man -Tutf8 $$f >/dev/null || exit 1; done

check-release: build
	ctest --preset release

check-asan:
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

demo: build
	bash tests/demo.sh build/bin

install: build
	cmake --install build --prefix "$(PREFIX)"

bench:
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	python3 bench/run.py build/bin

package: build
	cd build && cpack -G DEB

lint:
	clang-format --dry-run --Werror $$(git ls-files '*.cc' '*.h')

format:
	clang-format -i $$(git ls-files '*.cc' '*.h')

clean:
	rm -rf build build-debug build-asan
