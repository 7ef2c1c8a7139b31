.PHONY: run test

run:
	@bash scripts/run

test:
	@bash scripts/test
