// Compiles the headers that the test programs share; it holds no code.
