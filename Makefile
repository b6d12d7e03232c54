# make run  - installs what is missing, builds, starts the Convert window
# make test - installs what is missing, builds, runs every test through ctest
# make package - builds the Debian package codetint_<version>_amd64.deb in the build folder
# make fuzz - builds with clang and its sanitizers, runs each fuzz target FUZZ_SECONDS seconds
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

DEBIAN_PACKAGES = cmake make g++ pkg-config libicu-dev libgtest-dev libgmock-dev libbenchmark-dev \
	qt6-base-dev libfontconfig-dev libpcre2-dev xvfb xauth chromium fonts-dejavu-core clang libclang-rt-14-dev llvm \
	dpkg-dev file desktop-file-utils bash-completion
# Node.js may come from elsewhere than Debian (its npm then comes with it).
NODE_PACKAGES = $(shell command -v node >/dev/null && command -v npm >/dev/null || echo nodejs npm)

# The clang build: the test suite under its sanitizers, and the fuzz targets.
CLANG_BUILD ?= build-clang
CLANG_FLAGS = -DCMAKE_CXX_COMPILER=clang++ -DCODETINT_SANITIZE=ON -DCODETINT_FUZZ=ON -DCODETINT_BENCH=OFF
FUZZ_SECONDS ?= 180

SUDO = $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build test run bench screenshots package fuzz clean

all: build

deps:
	@missing=""; for p in $(DEBIAN_PACKAGES) $(NODE_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	fi
	@if [ -f tests/browser/package.json ] && [ ! -d tests/browser/node_modules/playwright-core ]; then \
	  cd tests/browser && npm ci --no-audit --no-fund --loglevel=error; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

run: build
	./$(BUILD)/bin/Convert

bench: BUILD_TYPE = Release
bench: BUILD = build-release
bench: build
	for b in $(BUILD)/bench/*_bench; do $$b; done

package: build
	cmake --build $(BUILD) --target package
fuzz: deps
	cmake -S . -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CLANG_FLAGS)
	cmake --build $(CLANG_BUILD) -j$(JOBS) --target fuzz_targets
	fuzz/run $(CLANG_BUILD) $(FUZZ_SECONDS)

screenshots: build
	./docs/take-screenshots.sh $(BUILD)

clean:
	rm -rf build build-asan build-release build-clang
