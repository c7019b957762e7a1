#include "install/script/script_line.h"

void ReadScriptLine(char* line, FILE* stream) {
    int length = 0;
    for (;;) {
        const int c = getc(stream);
        if (c == EOF || c == '\r')
            break;
        if (c == '\n')
            continue;
        // A line too long for the buffer is cut: the rest of it is read and
        // dropped, so that it never turns up as a line of its own.
        if (length < SCRIPT_LINE_SIZE - 1)
            line[length++] = static_cast<char>(c);
    }
    line[length] = '\0';
}
