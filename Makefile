# All set-up goes through here: each target first installs what is missing.
BUILD_DIR ?= build
# The build's own make runs below this one; it need not announce every directory it enters.
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test package bench sanitize clean

deps:
	@tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null

# The programs alone: the tests are built by `make test`, which needs them.
build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target korvex_programs

# Only the program it starts, so that a fresh clone reaches the window soonest.
run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target Korvex
	@$(BUILD_DIR)/bin/Korvex

test: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The Debian package, in $(BUILD_DIR)/.
package: build
	@cmake --build $(BUILD_DIR) --target package

bench: build
	@cmake --build $(BUILD_DIR) --target bench

# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" > /dev/null
	@cmake --build build-sanitize -j $(JOBS)
	@cd build-sanitize && ctest --output-on-failure -j $(JOBS)

clean:
	@rm -rf $(BUILD_DIR)
