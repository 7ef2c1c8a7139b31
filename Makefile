.PHONY: run test fuzz format

run:
	@bash scripts/run

test:
	@bash scripts/test

# Each fuzz target for FUZZ_SECONDS (default 60), e.g. make fuzz FUZZ_SECONDS=600
fuzz:
	@bash scripts/fuzz

# Formats what make test checks: the C++ sources with the pinned clang-format, the page with
# Prettier.
format:
	@git ls-files -z '*.cpp' '*.hpp' '*.h' '*.c' | xargs -0 clang-format-19 -i
	@cd apps/desktop/ui && npm run --silent format
