// The program's version written into a module of its own as an ELF note
// (owner "noctivor", type 1): the program reads it from the file before it
// lets dlopen run any of the module's code.
#pragma once

// At file scope in the module's entry file, with the version as a string literal.
#define NOCTIVOR_MODULE_VERSION_NOTE(version)                  \
    asm(".pushsection .note.noctivor.version, \"a\", @note\n"  \
        ".balign 4\n"                                          \
        ".long 9\n" /* the owner's length, its NUL included */ \
        ".long 2f - 1f\n"                                      \
        ".long 1\n"                                            \
        ".asciz \"noctivor\"\n"                                \
        ".balign 4\n"                                          \
        "1: .asciz \"" version                                 \
        "\"\n"                                                 \
        "2: .balign 4\n"                                       \
        ".popsection\n")
