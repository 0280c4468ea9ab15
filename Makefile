# The two commands of the README: `make play` and `make test`. Both install what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Empty: every target; else only these (`make build TARGETS="test_ads shoe-runner"`).
TARGETS ?=

.PHONY: all deps build test play bench clean

all: build

deps:
	@bash tools/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS))

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Only the game itself: no test or benchmark is built first.
play: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target shoe-runner
	@bash tools/play.sh $(BUILD)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD)
