import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";
import { loadLanguage } from "../i18n";

// The page fetches a language's texts when it first shows it; tests switch languages at will.
await Promise.all([loadLanguage("en"), loadLanguage("uk")]);

afterEach(() => {
  cleanup();
});
