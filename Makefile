# The two commands of the README: `make play` and `make test`. Both install what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Empty: every target; else only these (`make build TARGETS="test_ads shoe-runner"`).
TARGETS ?=

.PHONY: all deps build test play bench fuzz clean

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

# The libFuzzer targets in build-fuzz/fuzz/ (clang, ASan + UBSan); tools/fuzz.sh runs them.
FUZZ_BUILD ?= build-fuzz
fuzz:
	@bash tools/install-deps.sh fuzz
	@test -f $(FUZZ_BUILD)/build.ninja || cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DSANITIZE=address -DSHOE_RUNNER_FUZZ=ON -DSHOE_RUNNER_WINDOW=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_config fuzz_scenario fuzz_store

clean:
	rm -rf $(BUILD)
