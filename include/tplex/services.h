/*
 * tplex parser services: the operations a parser has beyond the sixteen
 * exports, for a parser that links the static archive: libtplex.a, the CMake
 * target tplex::tplex_static, or by hand
 *   cc -DTPLEX_STATIC ... -Wl,-Bstatic $(pkg-config --static --libs tplex) -Wl,-Bdynamic
 * The shared library and the DLL do not export them.
 *
 * Plain C99, usable from C and C++. The same rules as tplex/lexer.h: every
 * operation runs on the one lexer state of the process, between sc_lex_init
 * and lex_free unless it says otherwise.
 */
#ifndef TPLEX_SERVICES_H
#define TPLEX_SERVICES_H

#include <stddef.h>
#include <stdint.h>

#include "tplex/lexer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------ */
/* Reserved words and hash words                                            */
/* ------------------------------------------------------------------------ */

/* The reserved words in code order, X(name, spelling): a reserved word token
 * (kind tk_reserved_word) has its code in value, and the reserved word
 * table that sc_lex_setup hands out holds the same words at the same
 * indices. The hash words' codes are the
 * hash_word_code enum of tplex/lexer.h (hw_define ... hw_include). */
#define TPLEX_RESERVED_WORD_LIST(X)            \
    X(rw_protocol, "PROTOCOL")                 \
    X(rw_process, "PROCESS")                   \
    X(rw_state, "STATE")                       \
    X(rw_nextstate, "NEXTSTATE")               \
    X(rw_input, "INPUT")                       \
    X(rw_undefined, "UNDEFINED")               \
    X(rw_output, "OUTPUT")                     \
    X(rw_all, "ALL")                           \
    X(rw_int, "INT")                           \
    X(rw_bit, "BIT")                           \
    X(rw_nibble, "NIBBLE")                     \
    X(rw_byte, "BYTE")                         \
    X(rw_template, "TEMPLATE")                 \
    X(rw_type, "TYPE")                         \
    X(rw_message, "MESSAGE")                   \
    X(rw_match, "MATCH")                       \
    X(rw_generate, "GENERATE")                 \
    X(rw_block, "BLOCK")                       \
    X(rw_signal, "SIGNAL")                     \
    X(rw_signalroute, "SIGNALROUTE")           \
    X(rw_connect, "CONNECT")                   \
    X(rw_endblock, "ENDBLOCK")                 \
    X(rw_start, "START")                       \
    X(rw_dcl, "DCL")                           \
    X(rw_endprocess, "ENDPROCESS")             \
    X(rw_endstate, "ENDSTATE")                 \
    X(rw_from, "FROM")                         \
    X(rw_env, "ENV")                           \
    X(rw_to, "TO")                             \
    X(rw_with, "WITH")                         \
    X(rw_task, "TASK")                         \
    X(rw_via, "VIA")                           \
    X(rw_and, "AND")                           \
    X(rw_bool, "BOOL")                         \
    X(rw_stop, "STOP")                         \
    X(rw_uint, "UINT")                         \
    X(rw_ubyte, "UBYTE")                       \
    X(rw_or, "OR")                             \
    X(rw_not, "NOT")                           \
    X(rw_less_equal, "<=")                     \
    X(rw_greater_equal, ">=")                  \
    X(rw_slash_equal, "/=")                    \
    X(rw_true, "TRUE")                         \
    X(rw_false, "FALSE")                       \
    X(rw_xor, "XOR")                           \
    X(rw_decision, "DECISION")                 \
    X(rw_else, "ELSE")                         \
    X(rw_enddecision, "ENDDECISION")           \
    X(rw_inmsg, "INMSG")                       \
    X(rw_sequencevalidity, "SEQUENCEVALIDITY") \
    X(rw_valid, "VALID")                       \
    X(rw_invalid, "INVALID")                   \
    X(rw_unknown, "UNKNOWN")                   \
    X(rw_recordnumber, "RECORDNUMBER")         \
    X(rw_previousinseq, "PREVIOUSINSEQ")       \
    X(rw_selectcode, "SELECTCODE")             \
    X(rw_charstring, "CHARSTRING")             \
    X(rw_nocreate, "NOCREATE")                 \
    X(rw_processkey, "PROCESSKEY")             \
    X(rw_join, "JOIN")                         \
    X(rw_link, "LINK")                         \
    X(rw_unlink, "UNLINK")                     \
    X(rw_pid, "PID")                           \
    X(rw_self, "SELF")                         \
    X(rw_parent, "PARENT")                     \
    X(rw_offspring, "OFFSPRING")               \
    X(rw_sender, "SENDER")                     \
    X(rw_set, "SET")                           \
    X(rw_active, "ACTIVE")                     \
    X(rw_reset, "RESET")                       \
    X(rw_timer, "TIMER")                       \
    X(rw_outmsg, "OUTMSG")                     \
    X(rw_use, "USE")                           \
    X(rw_standard, "STANDARD")                 \
    X(rw_time, "TIME")                         \
    X(rw_duration, "DURATION")                 \
    X(rw_now, "NOW")                           \
    X(rw_timestamp, "TIMESTAMP")               \
    X(rw_eventtype, "EVENTTYPE")               \
    X(rw_eventstatus, "EVENTSTATUS")           \
    X(rw_length, "LENGTH")                     \
    X(rw_jan, "JAN")                           \
    X(rw_feb, "FEB")                           \
    X(rw_mar, "MAR")                           \
    X(rw_apr, "APR")                           \
    X(rw_may, "MAY")                           \
    X(rw_jun, "JUN")                           \
    X(rw_jul, "JUL")                           \
    X(rw_aug, "AUG")                           \
    X(rw_sep, "SEP")                           \
    X(rw_oct, "OCT")                           \
    X(rw_nov, "NOV")                           \
    X(rw_dec, "DEC")                           \
    X(rw_system, "SYSTEM")                     \
    X(rw_channelroute, "CHANNELROUTE")         \
    X(rw_control, "CONTROL")                   \
    X(rw_log, "LOG")                           \
    X(rw_stream, "STREAM")                     \
    X(rw_userinterface, "USERINTERFACE")       \
    X(rw_endchannelroute, "ENDCHANNELROUTE")   \
    X(rw_referenced, "REFERENCED")             \
    X(rw_in, "IN")                             \
    X(rw_on, "ON")                             \
    X(rw_pc, "PC")                             \
    X(rw_dass, "DASS")                         \
    X(rw_endsystem, "ENDSYSTEM")               \
    X(rw_calltraceid, "CALLTRACEID")           \
    X(rw_dynamic, "DYNAMIC")                   \
    X(rw_static, "STATIC")                     \
    X(rw_field, "FIELD")                       \
    X(rw_value, "VALUE")                       \
    X(rw_position, "POSITION")                 \
    X(rw_mask, "MASK")                         \
    X(rw_crc, "CRC")                           \
    X(rw_protect, "PROTECT")                   \
    X(rw_source, "SOURCE")                     \
    X(rw_header, "HEADER")                     \
    X(rw_window, "WINDOW")

enum reserved_word_code {
#define TPLEX_RESERVED_WORD_CODE(name, spelling) name,
    TPLEX_RESERVED_WORD_LIST(TPLEX_RESERVED_WORD_CODE)
#undef TPLEX_RESERVED_WORD_CODE
        rw_code_count /* 118, TPLEX_RESERVED_WORDS */
};

/* The hash words in the order the dictionary loads them, X(code, spelling):
 * each as the dictionary holds it (upper case, the word after "#"), with its
 * code of the hash_word_code enum of tplex/lexer.h. */
#define TPLEX_HASH_WORD_LIST(X) \
    X(hw_define, "DEFINE")      \
    X(hw_endif, "ENDIF")        \
    X(hw_ifdef, "IFDEF")        \
    X(hw_ifndef, "IFNDEF")      \
    X(hw_include, "INCLUDE")

/* ------------------------------------------------------------------------ */
/* Include directories                                                      */
/* ------------------------------------------------------------------------ */

/* Appends a directory to the list searched for a relative file name (the
 * main file's and every #include's): each is tried in order as directory,
 * one backslash, name. Once the list holds a directory, a relative name is
 * looked for in the list only. 0; TPLEX_TOO_MANY_INCLUDE_DIRS when the list
 * holds 9 already; TPLEX_BAD_DIRECTORY_NAME for a null directory or one
 * longer than 254 characters. The list is unchanged on failure.
 * lex_initialise and rewind_input empty the list. */
status_code add_include_dir(const char *dir);

/* ------------------------------------------------------------------------ */
/* Labels and string arguments                                              */
/* ------------------------------------------------------------------------ */

/* Declares (mode 1) or checks (any other mode) the label "$LAB-" followed by
 * number in five digits, which no source text can spell. Declaring stores it
 * with kind tk_label and the given code. 0; TPLEX_DISASTER when a declared
 * label exists already or a checked one does not; TPLEX_MALLOC_FAILED when a
 * declared label cannot be stored. */
status_code make_label(uint16_t number, int16_t code, uint8_t mode);

/* Reads the next token (as sc_next_token does) where a string argument is
 * forbidden (mode 0), optional (mode 1) or required (any other mode), and
 * copies a string's text into out, which holds at least TPLEX_TEXT_SIZE
 * bytes. A token that is not a string is given back (back_token) in modes 0
 * and 1, with out emptied. 0; TPLEX_STRING_NOT_ALLOWED (mode 0, a string);
 * TPLEX_STRING_EXPECTED (a required string missing); or the token reader's
 * failure, out untouched. */
status_code parse_string(char *out, uint8_t mode);

/* ------------------------------------------------------------------------ */
/* File names                                                               */
/* ------------------------------------------------------------------------ */

/* A file name taken apart into directory, name and extension. "$" as the
 * name is a marker for a default name (apply_default_name). */
typedef struct file_spec {
    char dir_part[200]; /* before the last separator; empty if none */
    char name_part[80]; /* the name, without an extension split off */
    char ext_part[16];  /* the expected extension when it was split off */
} file_spec;

/* Splits path (changed in place: it loses its directory) into out. The last
 * separator ("\" or "/") splits off the directory unless it is the path's
 * first character; the extension is split off only when it equals
 * expected_ext exactly. A part too long for its field is cut to the field,
 * and file_spec_invalid then refuses it. Null texts read as empty. */
void split_file_spec(char *path, const char *expected_ext, file_spec *out);
/* Puts name in place of a name_part that is exactly "$"; otherwise, or with
 * a null name, changes nothing. */
void apply_default_name(file_spec *parts, const char *name);
/* 1 when the parts do not make a valid file name: a directory of more than 100, a name
 * of more than 40 or an extension of more than 10 characters (or a field
 * without its NUL), a directory without a name, or a character not allowed
 * where it stands (the "$" marker included); 0 when it is valid. */
uint8_t file_spec_invalid(const file_spec *parts);

/* ------------------------------------------------------------------------ */
/* The dictionary listing and diagnostics                                   */
/* ------------------------------------------------------------------------ */

/* Prints the dictionary on standard output, one line per occupied slot
 * (slot, kind name, name), leaving out the reserved words and hash words
 * unless all is non-zero. After the 9th line and every 10 lines after it,
 * waits for a key: a character other than NUL on standard input, or its end. */
void dict_list(uint8_t all);
/* dict_list, waiting for a key only when pause is non-zero (a program whose
 * output goes to a file or a pipe has no one to press it); with pause 2 the
 * key q (or Q) ends the listing there. */
void tplex_dict_list(uint8_t all, int pause);

/* ------------------------------------------------------------------------ */
/* What a pass leaves open                                                  */
/* ------------------------------------------------------------------------ */

/* A place in a source file: the path as the source stack held it, and a
 * line counted from 1, as the file counts it (a line longer than 4999
 * characters, read in pieces, counts once). */
typedef struct tplex_place {
    char path[TPLEX_PATH_SIZE];
    uint32_t line;
} tplex_place;

/* The #ifdef/#ifndef regions open now, outermost first: fills up to
 * capacity places with where each was opened and returns how many are open
 * (0 to 20). places may be null. Valid between sc_lex_init and lex_free. */
int32_t tplex_open_regions(tplex_place *places, int32_t capacity);

/* A running count of the block comments that have run past the end of the
 * file they were in (compare it before and after a call); a comment is
 * counted once, at the first file end it passes. The last one counted goes
 * to *ended (the file that ended and its last line) and *opened_line (the
 * line of that file where it began, or 0 when it began in a defined name's
 * body). Either pointer may be null. */
uint32_t tplex_comments_past_file_end(tplex_place *ended, uint32_t *opened_line);

/* The same for strings and PDF strings that ran past the end of an included
 * file, on into the file that included it (one open at the end of the main
 * file fails with TPLEX_END_OF_LINE_IN_STRING instead). */
uint32_t tplex_strings_past_file_end(tplex_place *ended, uint32_t *opened_line);

/* What the lexer drops or cuts from a source without a failure code: the
 * token stream is as the language defines it, and these say where it lost
 * something of the file. */
typedef enum tplex_loss_kind {
    tplex_loss_long_word = 0,    /* a word longer than 128 characters: cut to 128 */
    tplex_loss_long_text = 1,    /* a string or PDF string longer than 2499 characters: cut */
    tplex_loss_nul_byte = 2,     /* a NUL byte in a line: the rest of the line is not read */
    tplex_loss_end_byte = 3,     /* a byte 0xFF in a line: it reads as the end of input */
    tplex_loss_long_line = 4,    /* a line longer than 4999 characters: read in pieces */
    tplex_loss_read_error = 5,   /* a read error: the file ends where it happened */
    tplex_loss_big_number = 6,   /* a number whose value does not fit 32 bits: kept modulo 2^32 */
    tplex_loss_long_number = 7,  /* a number longer than 128 digits: its text cut to 128 */
    tplex_loss_include_rest = 8, /* what follows an #include name on its line: not read */
    tplex_loss_end_mark = 9,     /* a byte 0x1A with more after it: the file ends there */
    tplex_loss_comment_end_byte = 10, /* a byte 0xFF in a comment: the comment ends there */
    tplex_loss_kinds = 11
} tplex_loss_kind;

/* A running count of the losses of one kind since sc_lex_init (compare it
 * before and after a call), and in *last (may be null) where the last one
 * happened, its line as the file counts lines (tplex_frame_position). A word, a text or a
 * number is counted in a live region only, once per token; a line's bytes
 * and a 0xFF in a comment wherever they are read; the rest of an #include
 * line where the file is opened; a read error once per file, at the last
 * line read; a 0x1A once per file, at its line (POSIX hosts: on Windows the
 * C library's text mode ends the file there and does not tell). 0 for a kind
 * out of range. */
uint32_t tplex_losses(int32_t kind, tplex_place *last);

/* Where a token stands: its file and true line (tplex_place; path empty
 * and line 0 for no place: the end of input, or before the first read),
 * the column where it starts and the column after its last byte (0 when it
 * ends on a later line), in bytes from 1. A token that came out of a
 * defined name's body stands where the name was used in a file (for a
 * body within a body, the outermost use), with from_body 1 and body_of the
 * name whose body it came from (upper case, as the dictionary holds it). */
#define TPLEX_NAME_SIZE 129 /* a name of 128 characters and its NUL */
typedef struct tplex_token_place {
    tplex_place at;
    uint32_t column;
    uint32_t end_column;
    uint8_t from_body;
    char body_of[TPLEX_NAME_SIZE];
} tplex_token_place;

/* The place of the token or failure the last reading call (sc_next_token,
 * parse_string, ...) delivered; a token given back keeps its place. A
 * failure stands where its token starts; a string that runs to the end of
 * its body or of the input stands where it opened. 0; TPLEX_GENERAL_FAILURE
 * for a null out. Before sc_lex_init, and at the end of input: no place. */
status_code tplex_token_where(tplex_token_place *out);

/* Why a file could not be opened under a path. */
typedef enum tplex_open_failure {
    tplex_open_not_found = 1,     /* no such file (or folder on the way) */
    tplex_open_directory = 2,     /* the path names a directory */
    tplex_open_no_permission = 3, /* not readable by this process */
    tplex_open_too_long = 4,      /* the path does not fit 199 characters: not tried */
    tplex_open_other = 5,         /* any other reason the system gave */
    tplex_open_not_regular = 6    /* an included file that is a FIFO, a device or a socket */
} tplex_open_failure;
typedef struct tplex_open_try {
    char path[TPLEX_PATH_SIZE]; /* cut to 199 characters when too long */
    int32_t reason;             /* a tplex_open_failure */
} tplex_open_try;
/* The name as given, or each of the 9 include directories joined to it. */
#define TPLEX_OPEN_TRIES 10

/* Writes the diagnostic that sg_DisplayError(code) prints (its message, then
 * the current file, line number and line) into buffer as a NUL-terminated
 * text, and returns its full length. When the result is size or more, the
 * text was cut to size - 1 characters; TPLEX_DIAGNOSTIC_SIZE always holds
 * it whole. With size 0 nothing is written (buffer may then be null). */
size_t sg_FormatError(status_code code, char *buffer, size_t size);

/* Room for any diagnostic: the heading, a message, a path of 199 and a line
 * of 4999 characters, the line number and the NUL. */
#define TPLEX_DIAGNOSTIC_SIZE 5400

/* A failure as data: what sg_FormatError writes, in fields, for a program
 * that lays it out itself (the tplex tool's FILE:LINE:COLUMN lines). Every
 * field has a fixed size and is always NUL-terminated; path and source are
 * as large as the frame's fields, and message holds the longest message, so
 * nothing is ever cut. */
#define TPLEX_MESSAGE_SIZE 64
typedef struct tplex_diagnostic {
    status_code code;
    /* 0 for a code shown without a position (TPLEX_CLOSE_FAILED): path and
     * source are then empty and line and column 0. */
    uint8_t has_position;
    /* The catalogue's message, or "unspecified error: d3470234". */
    char message[TPLEX_MESSAGE_SIZE];
    /* The failure's place (tplex_token_where): the file as the source
     * stack held it (empty when the failure has no place, as at the end of
     * input), its true line, from 1 (a line longer than 4999 characters
     * counts once, where the frame's line_no and sg_FormatError count each
     * of its pieces), and the column where the failing token starts, in
     * bytes from 1. */
    char path[TPLEX_PATH_SIZE];
    uint32_t line;
    uint32_t column;
    /* The column of source[0]: 1, or more for a later piece of a long line. */
    uint32_t source_column;
    /* That line (or piece) as the frame holds it, without its line feed;
     * empty when the frame has read on since (a string that ran past its
     * line or its file). */
    char source[TPLEX_LINE_SIZE];
    /* Whether the failing token came out of a defined name's body (the
     * place above is then where the name was used), and that name. */
    uint8_t from_body;
    char body_of[TPLEX_NAME_SIZE];
    /* What the failure concerns, filled for the failure just delivered
     * only. directive: the hash_word_code of the directive that failed (-1
     * when no directive failed). name: the name a failed #define, #ifdef or
     * #ifndef named, as written (empty otherwise, or when it failed before
     * its name). */
    int32_t directive;
    char name[TPLEX_NAME_SIZE];
    /* For a name defined again, or an #ifdef/#ifndef of a name with a body
     * (which it expands): where its first #define stood (line 0 when
     * no #define of this pass defined it: a reserved word, an identifier,
     * a predefined name). */
    tplex_token_place first_definition;
    /* For a file that could not be opened (an #include or the main file):
     * each path tried, in the order the library tried them, with the reason
     * each failed. */
    uint32_t tried_count;
    tplex_open_try tried[TPLEX_OPEN_TRIES];
    /* For an #include whose name was no string (a word, read in upper case
     * up to the first character a word cannot hold, or a number): the name
     * as written, up to the next blank, ';' or the end of its line (cut to
     * 199 characters); empty otherwise. */
    char written[TPLEX_PATH_SIZE];
} tplex_diagnostic;

/* Fills *out with the failure of code at the place of the token or failure
 * just delivered, with the message sg_FormatError(code) shows, and what it
 * concerns. 0; TPLEX_GENERAL_FAILURE for a null
 * out. Usable before sc_lex_init (no position: path and source empty). */
status_code tplex_diagnose(status_code code, tplex_diagnostic *out);

/* Where reading stands in the source frame at depth (1 the main file, up
 * to 19): its true line and the column of its read position, as in
 * tplex_diagnostic (line 0 before its first line). 0, or
 * TPLEX_GENERAL_FAILURE for a depth out of range or before sc_lex_init.
 * Either pointer may be null. */
status_code tplex_frame_position(int32_t depth, uint32_t *line, uint32_t *column);

/* The source files opened since sc_lex_init, each once, in the order first
 * opened: the main file first, then every file an #include opened (a
 * build's dependency list). Returns how many are listed, up to
 * TPLEX_OPENED_FILES; *unlisted (may be null) gets the number of opens of
 * further files that the full list could not take, 0 when it is complete.
 * tplex_opened_file fills out->path with the path of the number-th listed
 * (counted from 1) as its frame held it, and out->line with 0: 0, or
 * TPLEX_GENERAL_FAILURE for a number not listed (out untouched). */
#define TPLEX_OPENED_FILES 256
uint32_t tplex_files_opened(uint32_t *unlisted);
status_code tplex_opened_file(uint32_t number, tplex_place *out);

/* ------------------------------------------------------------------------ */
/* What a source defines, includes and switches                             */
/* ------------------------------------------------------------------------ */

/* Lists kept from sc_lex_init (emptied by lex_initialise and rewind_input),
 * in the order read. Every #define that stored a name is listed; the
 * #includes, the regions and the #defines of switched-off regions only
 * while tplex_keep_facts(1) is set (it costs a little for each directive;
 * it stays set across sessions). Each list has a fixed size: *unlisted
 * (may be null) counts what a full list could not take. Places are a
 * directive's name (the name a #define defines or an #ifdef/#ifndef tests,
 * the file name of an #include; where a name is missing, the end of the
 * line) or its hash word (#endif), with from_body 0. */
void tplex_keep_facts(uint8_t keep);

typedef struct tplex_define_fact {
    tplex_token_place where; /* the name in its #define */
    char name[TPLEX_NAME_SIZE];
    uint8_t live; /* 0: in a switched-off region: it defined nothing */
} tplex_define_fact;
/* How many #defines are listed (up to 1664). tplex_define_at fills *out
 * with the number-th (from 1) and, when body is not null, the body as the
 * name stores it (each token spelled as tplex_spell_token spells it, and a
 * blank; empty for a name without one or a switched-off #define; cut to
 * size - 1; TPLEX_TEXT_SIZE holds any). 0, or TPLEX_GENERAL_FAILURE for a
 * number not listed or a null out. */
uint32_t tplex_defines(uint32_t *unlisted);
status_code tplex_define_at(uint32_t number, tplex_define_fact *out, char *body, size_t size);

typedef struct tplex_include_fact {
    tplex_token_place where;    /* its file name */
    char path[TPLEX_PATH_SIZE]; /* the file it opened, as its frame held it; empty when none */
    status_code result;         /* 0, or why it opened nothing */
} tplex_include_fact;
/* The #includes of live regions (up to 256), and the number-th. */
uint32_t tplex_includes(uint32_t *unlisted);
status_code tplex_include_at(uint32_t number, tplex_include_fact *out);

typedef struct tplex_region_fact {
    tplex_token_place opened;   /* the name its #ifdef or #ifndef tests */
    tplex_token_place closed;   /* its #endif; line 0 while it is open */
    char name[TPLEX_NAME_SIZE]; /* the name tested (as written), empty when none */
    uint8_t live;               /* its tokens were delivered */
    uint8_t in_dead;            /* it stands in a switched-off region */
} tplex_region_fact;
/* The regions opened (up to 512), and the number-th. */
uint32_t tplex_regions(uint32_t *unlisted);
status_code tplex_region_at(uint32_t number, tplex_region_fact *out);

/* The identifiers used and never declared (what dict_check prints), in
 * dictionary order: up to capacity names into names (may be null with 0);
 * returns how many there are. */
int32_t tplex_undeclared(char (*names)[TPLEX_NAME_SIZE], int32_t capacity);

/* ------------------------------------------------------------------------ */
/* Sources from memory                                                      */
/* ------------------------------------------------------------------------ */

/* A text the library reads instead of the file at path: the main file, or
 * any file an #include finds, as the search builds its path (directory,
 * backslash, name; a slash and a backslash compare equal, letters by case).
 * The text is read as a file is: text mode (CR LF arrives as LF, a byte
 * 0x1A ends it), the same losses, limits and line numbers; nothing is
 * written to disk. The library copies the text into storage of its own, so
 * the caller's buffer may go at once; the copy stays, across sc_lex_init and
 * lex_free, until it is replaced or removed. Up to TPLEX_MEMORY_SOURCES
 * paths. These may be called before sc_lex_init; not while a source file is
 * open (between sc_lex_init_file and the end of input, sg_closesources or
 * lex_free), so that no file being read changes under the lexer.
 *
 * tplex_set_memory_source: sets or replaces the text of path (length bytes,
 * NUL bytes included). 0; TPLEX_GENERAL_FAILURE for a null path, a path
 * longer than 199 characters, or a null text with a length; TPLEX_MEMORY_SOURCES_FULL
 * when 64 other paths have a text; TPLEX_MEMORY_SOURCE_BUSY while a file is
 * open; TPLEX_MALLOC_FAILED. Nothing changes on failure.
 * tplex_remove_memory_source: path is read from disk again. 0 (also when it
 * had no text), TPLEX_MEMORY_SOURCE_BUSY.
 * tplex_clear_memory_sources: removes every text. 0, TPLEX_MEMORY_SOURCE_BUSY. */
#define TPLEX_MEMORY_SOURCES 64
#define TPLEX_MEMORY_SOURCES_FULL TPLEX_STATUS(0xD3470237u)
#define TPLEX_MEMORY_SOURCE_BUSY TPLEX_STATUS(0xD3470238u)
status_code tplex_set_memory_source(const char *path, const char *text, size_t length);
status_code tplex_remove_memory_source(const char *path);
status_code tplex_clear_memory_sources(void);

/* Spells a token (its kind, value and text as the token record holds them)
 * so that scanning the spelling gives the same kind, value and text: a
 * number with its sign and base prefix, a string or PDF string with its
 * quotes doubled and its brackets, a character literal between its
 * apostrophes, an operator as written, a word as its text. This is the
 * spelling a #define body stores. Writes a NUL-terminated text into buffer
 * and returns its whole length; a result of size or more means it was cut
 * to size - 1 characters (TPLEX_SPELLING_SIZE always holds it). With size 0
 * or a null token nothing is written. Needs no lexer state. */
size_t tplex_spell_token(const token_record *token, char *buffer, size_t size);

/* Room for any spelling: a PDF string of 2499 quotes, each doubled. */
#define TPLEX_SPELLING_SIZE 5008

#ifdef __cplusplus
}
#endif

#endif /* TPLEX_SERVICES_H */
