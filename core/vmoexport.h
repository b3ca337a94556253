#pragma once

// Marks a function of the program that the outside libraries linked with it
// call by name: it stays a dynamic symbol of the executable.
#define VIREMO_EXPORT __attribute__((visibility("default")))
