.PHONY: run test fuzz

run:
	@bash scripts/run

test:
	@bash scripts/test

# Each fuzz target for FUZZ_SECONDS (default 60), e.g. make fuzz FUZZ_SECONDS=600
fuzz:
	@bash scripts/fuzz
