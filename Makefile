# The two commands of the README: `make run` and `make test`. Both install what is missing first: `make run`
# what building and running need, and it builds only the application folder; `make test` everything.
BUILD ?= build
JOBS ?= $(shell nproc)
# Extra cmake settings for the build folder; `make test` (and CI) adds that warnings are errors.
CMAKE_ARGS ?=
# The package set scripts/setup installs, the targets built (none named: all), and what a new build folder
# is configured with.
PACKAGES = test
TARGETS =
NEW_BUILD_ARGS =

.PHONY: setup configure build run test bench package clean install test-debian13 package-debian13

setup:
	scripts/setup $(PACKAGES)

configure: setup
	@if [ ! -f $(BUILD)/build.ninja ]; then cmake -S . -B $(BUILD) -G Ninja $(NEW_BUILD_ARGS) $(CMAKE_ARGS); \
	elif [ -n "$(strip $(CMAKE_ARGS))" ]; then cmake $(CMAKE_ARGS) $(BUILD) >/dev/null; fi

build: configure
	cmake --build $(BUILD) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS))

# Only the application folder: vantorel brings Res.dll, Form.dll, the pictures and the help page with it.
# A new build folder leaves the tests out; `make test` turns them on in the same folder.
run: PACKAGES = run
run: TARGETS = vantorel evc
run: NEW_BUILD_ARGS = -DBUILD_TESTING=OFF
run: build
	scripts/run-app $(BUILD)/bin/vantorel

test: CMAKE_ARGS += -DBUILD_TESTING=ON -DVANTOREL_WERROR=ON
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: CMAKE_ARGS += -DBUILD_TESTING=ON
bench: build
	bench/run-all $(BUILD)

# The Debian package, $(BUILD)/vantorel_<version>_amd64.deb.
package: build
	cmake --build $(BUILD) --target package

install: build
	cmake --install $(BUILD)

# The same suite, and the package, on Debian 13: in a root folder beside this machine's own system, made by
# debootstrap on the first run and reused after it (scripts/debian13; needs root). The build folder is
# build-debian13.
test-debian13:
	JOBS=$(JOBS) scripts/debian13 test

package-debian13:
	JOBS=$(JOBS) scripts/debian13 package

clean:
	rm -rf $(BUILD)
