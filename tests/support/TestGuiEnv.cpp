// Helpers for tests with windows live in support/ui.
