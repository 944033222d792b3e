# Entry points: `make run` and `make test` install what is missing, build and go.
BUILD ?= build
JOBS ?= $(shell nproc)
# `make install` puts the program under PREFIX, inside DESTDIR when one is given.
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: setup setup-test setup-deb build run test test-asan install deb vsix bench fuzz clean

# `make run` installs only what building and playing need; `make test` adds
# the test tools (GoogleTest, Xvfb, xdotool, ImageMagick, clang, ...).
setup:
	@bash scripts/setup
setup-test:
	@bash scripts/setup --test
setup-deb:
	@bash scripts/setup --deb

COMPILE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(1) >/dev/null && cmake --build $(BUILD) -j $(JOBS)

build: setup
	@$(call COMPILE)

run: build
	./$(BUILD)/qlumen examples/demo.qsf

# The desktop smoke tests drive a real X server and its timing: each gets up
# to three tries. Every other test runs once.
DESKTOP_TRIES = --repeat until-pass:3

test: setup-test
	@$(call COMPILE)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE desktop
	cd $(BUILD) && ctest --output-on-failure -L desktop $(DESKTOP_TRIES)

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: setup-test
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQLUMEN_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest --output-on-failure -j $(JOBS) -LE 'nosanitize|desktop'
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest --output-on-failure -L desktop -LE nosanitize $(DESKTOP_TRIES)

# Builds as the calling user; copies with sudo only when the target folder
# cannot be written otherwise.
install: setup
	@$(call COMPILE,-DCMAKE_INSTALL_PREFIX=$(PREFIX))
	@target="$(DESTDIR)$(PREFIX)"; mkdir -p "$$target" 2>/dev/null || true; \
	  run=""; if [ ! -w "$$target" ] && [ "$$(id -u)" -ne 0 ]; then run=sudo; fi; \
	  echo "install: $$target"; \
	  $$run env DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

# The Debian package, qlumen_VERSION_ARCH.deb in the build folder.
deb: setup-deb
	@$(call COMPILE,-DCMAKE_INSTALL_PREFIX=/usr)
	@cd $(BUILD) && { cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }; }
	@sed -n 's/^CPack: - package: \(.*\) generated\./wrote \1/p' $(BUILD)/cpack.log

# The VS Code extension, $(BUILD)/qlumen.vsix: its npm packages (the language
# client and the packager) come from the npm registry the first time.
vsix: setup-test
	@mkdir -p $(BUILD)
	cd editors/vscode && npm ci --no-audit --no-fund --loglevel=error && \
	  npx vsce package --allow-missing-repository --skip-license --out $(abspath $(BUILD))/qlumen.vsix

# Coverage-guided fuzzing of the script runner and the picture readers.
FUZZ_SECONDS ?= 60
fuzz: setup-test
	@bash fuzz/run.sh $(FUZZ_SECONDS)

bench: build
	@bash scripts/setup --bench
	@bash bench/run.sh $(BUILD)

clean:
	rm -rf build build-asan build-fuzz
