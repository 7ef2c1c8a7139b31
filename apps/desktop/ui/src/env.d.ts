/// <reference types="vite/client" />

interface ImportMetaEnv {
  /**
   * Base address of the maker's server API (chat and feedback), set when the page is built.
   * Empty or unset: the assistant and feedback are not set up (preview mode answers with samples).
   */
  readonly VITE_TOVRIN_API_BASE?: string;
}

/** The app's version, set when the page is built. */
declare const __APP_VERSION__: string;

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
