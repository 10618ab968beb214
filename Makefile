# SPDX-License-Identifier: GPL-3.0-or-later
# The two commands of the README: `make run` and `make test`.
# BUILD_DIR may be relative to this folder or absolute.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
# `make run` opens the main window; ARGS="--scan npm" (or ARGS=) runs something else.
ARGS ?= --window
# Parallel compile jobs; every core by default.
JOBS ?= $(shell nproc)
SANITIZE_ASAN ?= halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1
SANITIZE_UBSAN ?= halt_on_error=1:print_stacktrace=1

# `make test-sanitize` builds and tests under AddressSanitizer and UndefinedBehaviorSanitizer in
# a folder of its own, so the ordinary build is left as it is.
SANITIZE_DIR ?= build-sanitize
# `make test-clang` builds everything with clang++ 14 in a folder of its own.
CLANG_DIR ?= build-clang
# `make lint` analyses what changed since this branch left LINT_BASE.
LINT_BASE ?= main

# What `make run` and `make deb` build: the program and the two modules it loads. The tests,
# the benchmarks and the screenshot program are built by `make test`, `make bench` and
# `make screenshots`.
PROGRAM_TARGETS = bramwick bramwick_windows bramwick_pictures

# The compiler cache is looked for when a recipe runs, after the packages are installed: a
# launcher that appeared between two configurations would change every compile command and
# rebuild everything.
CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	-DCMAKE_CXX_COMPILER_LAUNCHER=$$(command -v ccache) -DBRAMWICK_WERROR=ON >/dev/null

# A build folder keeps the absolute path of the clone it was configured for, and CMake refuses it
# from anywhere else ("CMakeCache.txt directory is different"). In a clone that was copied or
# moved, a build folder inside it came along and is made afresh, saying so; one elsewhere may be
# another clone's, and is left alone with a word on what to do.
define fresh_if_moved
	@cache="$(1)/CMakeCache.txt"; \
	if [ -f "$$cache" ]; then \
		was=$$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$$cache"); \
		here=$$(realpath .); \
		if [ "$$(realpath -m "$$was")" != "$$here" ]; then \
			case "$$(realpath -m "$(1)")/" in \
			"$$here"/*) \
				echo "$(1) was configured for $$was, not for this folder (a copied or moved clone): building it afresh"; \
				rm -rf "$(1)" ;; \
			*) \
				echo "$(1) was configured for $$was, not for this folder: give another BUILD_DIR, or remove it with 'make clean BUILD_DIR=$(1)'" >&2; \
				exit 1 ;; \
			esac; \
		fi; \
	fi
endef

.PHONY: all deps test-deps deb-deps configure program build run test test-sanitize lint lint-all \
	test-clang bench screenshots deb clean

all: build

deps:
	@scripts/install-deps.sh build

test-deps:
	@scripts/install-deps.sh build test

deb-deps:
	@scripts/install-deps.sh build deb

configure: deps
	$(call fresh_if_moved,$(BUILD_DIR))
	@$(CONFIGURE)

program: configure
	@echo "Building the program and its two modules in $(BUILD_DIR) with $(JOBS) parallel jobs (JOBS=N)"
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target $(PROGRAM_TARGETS)

# Everything: the program, the tests, the benchmarks and the screenshot program.
build: test-deps
	$(call fresh_if_moved,$(BUILD_DIR))
	@$(CONFIGURE)
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: program
	$(BUILD_DIR)/bramwick $(ARGS)

# Every behavioural test; the static analysis (the tests labelled lint) runs under `make lint`,
# `make lint-all` and in CI.
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600 -LE lint

# The static analysis (clang-tidy, .clang-tidy) of the sources changed since this branch left
# LINT_BASE and of those built from a changed header (scripts/lint.sh); `make lint-all` analyses
# every source, as CI does.
lint: build
	@JOBS=$(JOBS) LINT_BASE=$(LINT_BASE) scripts/lint.sh $(BUILD_DIR)

lint-all: build
	cd $(BUILD_DIR) && ctest --output-on-failure --timeout 1800 -L lint

test-sanitize: test-deps
	$(call fresh_if_moved,$(SANITIZE_DIR))
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_CXX_COMPILER_LAUNCHER=$$(command -v ccache) \
		-DBRAMWICK_WERROR=ON -DBRAMWICK_SANITIZE=ON -DBRAMWICK_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ASAN_OPTIONS=$(SANITIZE_ASAN) UBSAN_OPTIONS=$(SANITIZE_UBSAN) \
		LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/leak-suppressions.txt \
		ctest --output-on-failure -j $(JOBS) --timeout 1800

# Everything built with clang++ 14 as well, warnings as errors, and every behavioural test run
# on that build, so a slip that GCC lets through shows on the day it is made.
test-clang: test-deps
	$(call fresh_if_moved,$(CLANG_DIR))
	@cmake -S . -B $(CLANG_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
		-DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_COMPILER_LAUNCHER=$$(command -v ccache) \
		-DBRAMWICK_WERROR=ON >/dev/null
	@cmake --build $(CLANG_DIR) -j $(JOBS)
	cd $(CLANG_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600 -LE lint

bench: build
	@bench/run-all.sh $(BUILD_DIR)

# Every skinned block in every skin, as PNG files under $(BUILD_DIR)/screenshots/<skin>/.
screenshots: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target bramwick_screenshots
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/tests/bramwick_screenshots $(BUILD_DIR)/screenshots

# The Debian package, $(BUILD_DIR)/deb/bramwick_<version>_<arch>.deb, checked by lintian: an
# error or a warning fails; the informational and pedantic tags it shows are explained in the
# README.
deb: deb-deps program
	@cd $(BUILD_DIR) && cpack -G DEB -B "$$PWD/deb" | grep 'package:'
	lintian -I --pedantic --fail-on error,warning $(BUILD_DIR)/deb/bramwick_*.deb

clean:
	rm -rf $(BUILD_DIR)
