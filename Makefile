# The two commands of the README: `make play` and `make test`. Both install what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Empty: every target; else only these (`make build TARGETS="test_ads shoe-runner"`).
TARGETS ?=
# The browser build, and where `make web` serves it (HOST=0.0.0.0: to a phone on the network).
WEB_BUILD ?= build-web
HOST ?= 127.0.0.1
PORT ?= 8080
# WERROR=1: compiler warnings are errors (CI); it takes effect when a build folder is configured.
WERROR ?=
CONFIGURE_FLAGS = $(if $(filter 1,$(WERROR)),-DSHOE_RUNNER_WERROR=ON)
# emcc's optimiser runs node, which finds Debian's acorn only there.
EMSDK_ENV = NODE_PATH=$(if $(NODE_PATH),$(NODE_PATH):)/usr/share/nodejs
# The sanitizer builds test the native code only; every other `make test` runs the browser tests
# too, which need the browser build.
TEST_NEEDS = build $(if $(findstring SANITIZE,$(CMAKE_FLAGS)),,web-build web-bundle)
# The one version, from project(... VERSION ...) in CMakeLists.txt.
VERSION := $(shell awk '/^project/ { for (i = 1; i < NF; i++) if ($$i == "VERSION") print $$(i + 1) }' CMakeLists.txt)
# Where `make serve-dist` serves the bundle (under a sub-path, as a host may).
DIST_PORT ?= 8090

.PHONY: all deps build test play bench fuzz clean web-deps web-build web format format-check \
        dist web-bundle serve-dist lighthouse

all: build

deps:
	@bash tools/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CONFIGURE_FLAGS) $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS))

test: $(TEST_NEEDS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Only the game itself: no test or benchmark is built first.
play: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target shoe-runner
	@bash tools/play.sh $(BUILD)

# The Release desktop build: the benchmarks' figures and the package are of this build.
RELEASE_BUILD ?= build-release
BENCHES = bench_gameplay bench_engine_frame bench_store_write bench_scene_load

$(RELEASE_BUILD)/build.ninja:
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CONFIGURE_FLAGS) $(CMAKE_FLAGS)

bench: deps $(RELEASE_BUILD)/build.ninja
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target $(BENCHES)
	@for b in $(BENCHES); do echo "== $(RELEASE_BUILD)/bench/$$b"; $(RELEASE_BUILD)/bench/$$b; done

# The libFuzzer targets in build-fuzz/fuzz/ (clang, ASan + UBSan); tools/fuzz.sh runs them.
FUZZ_BUILD ?= build-fuzz
fuzz:
	@bash tools/install-deps.sh fuzz
	@test -f $(FUZZ_BUILD)/build.ninja || cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DSANITIZE=address -DSHOE_RUNNER_FUZZ=ON -DSHOE_RUNNER_WINDOW=OFF $(CONFIGURE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_config fuzz_content fuzz_scenario fuzz_store

web-deps:
	@bash tools/install-deps.sh web

$(WEB_BUILD)/build.ninja:
	$(EMSDK_ENV) emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CONFIGURE_FLAGS)

web-build: web-deps $(WEB_BUILD)/build.ninja
	$(EMSDK_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

web: web-build
	@python3 tools/web_serve.py --site $(WEB_BUILD)/site --host $(HOST) --port $(PORT)

# clang-format over the C++ sources that .clang-format covers; format-check changes nothing and
# fails naming the files that differ (CI runs it).
format: deps
	@bash tools/format.sh

format-check: deps
	@bash tools/format.sh --check

# The bundle of the browser build (the site, content-hashed, compressed, with its manifest,
# icons and service worker) in $(WEB_BUILD)/bundle/: what the bundle's browser tests serve.
web-bundle: web-build build
	cmake --build $(BUILD) -j $(JOBS) --target make-icon
	@python3 tools/make_bundle.py --site $(WEB_BUILD)/site --version $(VERSION) \
	  --icon-tool $(BUILD)/make-icon --out $(WEB_BUILD)/bundle

# The release: Release desktop and web builds, then dist/shoe-runner-VERSION-web.zip and .tar.gz
# and dist/shoe-runner_VERSION_amd64.deb.
dist: deps web-deps $(RELEASE_BUILD)/build.ninja $(WEB_BUILD)/build.ninja
	@bash tools/install-deps.sh dist
	$(EMSDK_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)
	cmake $(RELEASE_BUILD)
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target shoe-runner make-icon package-files
	@python3 tools/make_bundle.py --site $(WEB_BUILD)/site --version $(VERSION) \
	  --icon-tool $(RELEASE_BUILD)/make-icon --out $(RELEASE_BUILD)/bundle --dist dist
	cd $(RELEASE_BUILD) && cpack -G DEB -B $(CURDIR)/$(RELEASE_BUILD)/cpack
	cp $(RELEASE_BUILD)/cpack/shoe-runner_$(VERSION)_amd64.deb dist/
	@ls -l dist

# Debian's nginx on deploy/nginx.conf, as this user, with its own prefix under build/: the
# bundle at http://127.0.0.1:$(DIST_PORT)/games/shoe-runner/.
serve-dist: web-bundle
	@python3 tools/serve_dist.py --bundle $(WEB_BUILD)/bundle/shoe-runner-$(VERSION)-web \
	  --prefix $(BUILD)/nginx --port $(DIST_PORT)

# Lighthouse (npm lighthouse@12.2.3, pinned by tools/lighthouse/package-lock.json) in its mobile
# profile on Debian's Chromium, against the bundle on nginx: a benchmark, not a test. The report
# is $(BUILD)/lighthouse/report.report.html (and .json).
LIGHTHOUSE_DIR = $(BUILD)/lighthouse
lighthouse: web-bundle
	@bash tools/install-deps.sh lighthouse
	@mkdir -p $(LIGHTHOUSE_DIR)
	@cp tools/lighthouse/package.json tools/lighthouse/package-lock.json $(LIGHTHOUSE_DIR)/
	cd $(LIGHTHOUSE_DIR) && npm ci --no-audit --no-fund
	python3 tools/lighthouse.py --bundle $(WEB_BUILD)/bundle/shoe-runner-$(VERSION)-web \
	  --lighthouse $(LIGHTHOUSE_DIR)/node_modules/.bin/lighthouse --out $(LIGHTHOUSE_DIR)/report

clean:
	rm -rf $(BUILD) $(WEB_BUILD) $(RELEASE_BUILD)
