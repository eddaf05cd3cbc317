# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: run sim test deps configure build bench clean

deps:
	@bash tools/install-deps.sh

# cmake runs once for a build folder: after that the build runs it again by itself when a CMakeLists.txt changed
# or a source file came or went.
configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@bash tools/run-tests.sh $(BUILD) $(JOBS)

# Only the console and its skin: the tests are built by `make test` (or `make build`).
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target ltr40
	@exec $(BUILD)/app/ltr40

# The simulated modem and controller of the README's "Trying it without hardware".
sim: configure
	@cmake --build $(BUILD) -j $(JOBS) --target ltr40-sim
	@exec $(BUILD)/tools/sim/ltr40-sim

bench: deps
	@cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLTR_BENCH=ON >/dev/null
	@cmake --build $(BUILD)-bench -j $(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD)-bench
