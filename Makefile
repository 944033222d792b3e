# Entry points: `make run` and `make test` install what is missing, build and go.
BUILD ?= build
JOBS ?= $(shell nproc)
# `make install` puts the program under PREFIX, inside DESTDIR when one is given.
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: setup setup-test setup-deb setup-web setup-node web-for-tests build run test test-asan install deb vsix bench fuzz clean web export docs

# `make run` installs only what building and playing need; `make test` adds
# the test tools (GoogleTest, Xvfb, xdotool, ImageMagick, clang, ...).
setup:
	@bash scripts/setup
setup-test:
	@bash scripts/setup --test
setup-deb:
	@bash scripts/setup --deb
setup-web:
	@bash scripts/setup --web
setup-node:
	@bash scripts/setup --node

# CONFIGURE(folder, options): a folder configured for another place (a moved
# checkout) is configured afresh instead of failing on CMake's cache.
CONFIGURE = bash scripts/drop-moved-cache $(1) && cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=Release $(2) >/dev/null
# COMPILE(options, targets). Playing, installing and packaging build no test
# programs (QLUMEN_TESTS=OFF); `make test` turns them on.
PLAY = -DQLUMEN_TESTS=OFF
COMPILE = $(call CONFIGURE,$(BUILD),$(1)) && cmake --build $(BUILD) -j $(JOBS) $(if $(2),--target $(2))

build: setup
	@$(call COMPILE,$(PLAY))

# Only the player and the programs it starts.
run: setup
	@$(call COMPILE,$(PLAY),qlumen)
	./$(BUILD)/qlumen examples/demo.qsf

# WEB=0 leaves out the browser build and its tests (they then skip, saying
# so). With WEB=1 a browser build that fails fails `make test`, and so does a
# browser test that finds part of it missing (QLUMEN_WEB=1). The sanitizer
# run leaves the browser part out.
WEB ?= 1
web-for-tests:
	@$(MAKE) --no-print-directory web || { echo "make test: the browser build failed (make web shows why; WEB=0 leaves it out)" >&2; exit 1; }

test: setup-test $(if $(filter 1,$(WEB)),web-for-tests)
	@$(call COMPILE,-DQLUMEN_TESTS=ON)
	cd $(BUILD) && QLUMEN_WEB=$(WEB) ctest --output-on-failure -j $(JOBS) -LE desktop
	cd $(BUILD) && ctest --output-on-failure -L desktop

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: setup-test
	@$(call CONFIGURE,build-asan,-DCMAKE_BUILD_TYPE=Debug -DQLUMEN_SANITIZE=ON -DQLUMEN_TESTS=ON)
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp QLUMEN_WEB=0 \
	  ctest --output-on-failure -j $(JOBS) -LE 'nosanitize|desktop'
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest --output-on-failure -L desktop -LE nosanitize

# The generated parts of the documentation made again from their sources:
# docs/usage.md's tables from the options table (src/app/options.cpp) and
# the command reference pages from docs/commands.json. Commit what changes.
docs: setup
	@$(call COMPILE,$(PLAY),docs)

# Builds as the calling user; copies with sudo only when the target folder
# cannot be written otherwise.
install: setup
	@$(call COMPILE,$(PLAY) -DCMAKE_INSTALL_PREFIX=$(PREFIX))
	@target="$(DESTDIR)$(PREFIX)"; mkdir -p "$$target" 2>/dev/null || true; \
	  run=""; if [ ! -w "$$target" ] && [ "$$(id -u)" -ne 0 ]; then run=sudo; fi; \
	  echo "install: $$target"; \
	  $$run env DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

# The browser build in build-web: zlib, libspng, libjpeg-turbo, FreeType and
# libmd (its SHA-256) from Debian's sources (once), then the engine; and the
# npm packages: the music synthesiser that exports ship (src/platform/web)
# and the browser tests'.
# emcc's JavaScript optimiser needs Debian's node modules.
WEB_ENV = NODE_PATH=/usr/share/nodejs
web: setup-web
	@$(WEB_ENV) bash scripts/build-web-deps build-web/deps
	@bash scripts/drop-moved-cache build-web
	@$(WEB_ENV) emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
	@$(WEB_ENV) cmake --build build-web -j $(JOBS)
	@$(MAKE) --no-print-directory src/platform/web/node_modules/.installed tests/web/node_modules/.installed

# npm ci runs again only when its lockfile changed since it last ran.
%/node_modules/.installed: %/package-lock.json
	@cd $* && npm ci --no-audit --no-fund --loglevel=error
	@touch $@

# `make export GAME=examples/puzzle OUT=site` writes a game as a static web
# site (START=SCRIPT picks the start script, SOUNDFONT=FILE the music's
# soundfont; ZIP=FILE also packs the site as one zip). The native player
# draws the game's metafiles for the site.
export: web setup
	@test -n "$(GAME)" && test -n "$(OUT)" || { echo "usage: make export GAME=DIR OUT=DIR [START=SCRIPT] [SOUNDFONT=FILE] [ZIP=FILE]"; exit 64; }
	@$(call COMPILE,$(PLAY),qlumen)
	@tools/qlumen-export "$(GAME)" "$(OUT)" --qlumen "$(BUILD)/qlumen" $(if $(START),--start "$(START)") \
	  $(if $(SOUNDFONT),--soundfont "$(SOUNDFONT)") $(if $(ZIP),--zip "$(ZIP)")

# The Debian package, qlumen_VERSION_ARCH.deb in the build folder.
deb: setup-deb
	@$(call COMPILE,$(PLAY) -DCMAKE_INSTALL_PREFIX=/usr)
	@cd $(BUILD) && { cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }; }
	@sed -n 's/^CPack: - package: \(.*\) generated\./wrote \1/p' $(BUILD)/cpack.log

# The VS Code extension, $(BUILD)/qlumen.vsix: its npm packages (the language
# client and the packager) come from the npm registry the first time; of the
# system's packages it needs only node and npm.
vsix: setup-node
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

# Every build folder, the browser build's too (its libraries, built from
# Debian's sources, are built again by the next `make web`).
clean:
	rm -rf build build-asan build-fuzz build-web
