#include "install/script/script_line.h"

void ReadScriptLine(char* line, FILE* stream) {
    int length = 0;
    for (;;) {
        const int c = getc(stream);
        if (c == EOF || c == '\n') {
            break;
        }
        // CR LF is one line end, as is a CR alone.
        if (c == '\r') {
            const int next = getc(stream);
            if (next == EOF && !ferror(stream)) {
                clearerr(stream); // the end is met by the next call, as after CR LF
            } else if (next != '\n') {
                ungetc(next, stream);
            }
            break;
        }
        // A line too long for the buffer is cut: the rest of it is read and
        // dropped, so that it never turns up as a line of its own.
        if (length < SCRIPT_LINE_SIZE - 1) {
            line[length++] = static_cast<char>(c);
        }
    }
    line[length] = '\0';
}
