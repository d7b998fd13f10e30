# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
# Extra cmake settings for the build folder; `make test` (and CI) adds that warnings are errors.
CMAKE_ARGS ?=

.PHONY: setup configure build run test bench package clean install

setup:
	scripts/setup

configure: setup
	@if [ ! -f $(BUILD)/build.ninja ]; then cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS); \
	elif [ -n "$(strip $(CMAKE_ARGS))" ]; then cmake $(CMAKE_ARGS) $(BUILD) >/dev/null; fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/run-app $(BUILD)/bin/vantorel

test: CMAKE_ARGS += -DVANTOREL_WERROR=ON
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	bench/run-all $(BUILD)

# The Debian package, $(BUILD)/vantorel_<version>_amd64.deb.
package: build
	cmake --build $(BUILD) --target package

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD)
