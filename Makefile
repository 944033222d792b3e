# Entry points: `make run` and `make test` install what is missing, build and go.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup build run test test-asan bench fuzz clean

setup:
	@bash scripts/setup

build: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/qlumen examples/demo.qsf

# The desktop smoke tests drive a real X server and its timing: each gets up
# to three tries. Every other test runs once.
DESKTOP_TRIES = --repeat until-pass:3

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE desktop
	cd $(BUILD) && ctest --output-on-failure -L desktop $(DESKTOP_TRIES)

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: setup
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQLUMEN_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest --output-on-failure -j $(JOBS) -LE 'nosanitize|desktop'
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest --output-on-failure -L desktop -LE nosanitize $(DESKTOP_TRIES)

# Coverage-guided fuzzing of the script runner and the picture readers.
FUZZ_SECONDS ?= 60
fuzz: setup
	@bash fuzz/run.sh $(FUZZ_SECONDS)

bench: build
	@bash scripts/setup --bench
	@bash bench/run.sh $(BUILD)

clean:
	rm -rf build build-asan build-fuzz
