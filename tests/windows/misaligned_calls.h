/*
 * For the C loader on 32-bit Windows: every export it loads is called
 * through a stub that leaves the stack misaligned, as a 32-bit Windows
 * caller may (it guarantees 4 bytes only): 4 bytes off 16 on one call, 8 on
 * the next. The stub copies six argument words (__cdecl: the caller removes
 * them) and hands back what the export returns in eax.
 */
#if defined(_WIN32) && !defined(_WIN64) && defined(__GNUC__)
#define MISALIGNED_STUBS 16
FARPROC misaligned_targets[MISALIGNED_STUBS];
unsigned misaligned_skew = 4;
#define MISALIGNED_STUB(n) \
    "_misaligned_stub" #n ":\n movl _misaligned_targets+4*" #n ", %ecx\n jmp misaligned_common\n"
__asm__(".text\n"
        "misaligned_common:\n"
        " pushl %ebp\n movl %esp, %ebp\n"
        " andl $-16, %esp\n subl _misaligned_skew, %esp\n subl $32, %esp\n"
        " xorl $12, _misaligned_skew\n"
        " movl 8(%ebp), %edx\n movl %edx, 0(%esp)\n movl 12(%ebp), %edx\n movl %edx, 4(%esp)\n"
        " movl 16(%ebp), %edx\n movl %edx, 8(%esp)\n movl 20(%ebp), %edx\n movl %edx, 12(%esp)\n"
        " movl 24(%ebp), %edx\n movl %edx, 16(%esp)\n movl 28(%ebp), %edx\n movl %edx, 20(%esp)\n"
        " call *%ecx\n movl %ebp, %esp\n popl %ebp\n ret\n" MISALIGNED_STUB(0) MISALIGNED_STUB(1)
            MISALIGNED_STUB(2) MISALIGNED_STUB(3) MISALIGNED_STUB(4) MISALIGNED_STUB(5)
                MISALIGNED_STUB(6) MISALIGNED_STUB(7) MISALIGNED_STUB(8) MISALIGNED_STUB(9)
                    MISALIGNED_STUB(10) MISALIGNED_STUB(11) MISALIGNED_STUB(12)
                        MISALIGNED_STUB(13) MISALIGNED_STUB(14) MISALIGNED_STUB(15));
extern void misaligned_stub0(void), misaligned_stub1(void), misaligned_stub2(void),
    misaligned_stub3(void), misaligned_stub4(void), misaligned_stub5(void),
    misaligned_stub6(void), misaligned_stub7(void), misaligned_stub8(void),
    misaligned_stub9(void), misaligned_stub10(void), misaligned_stub11(void),
    misaligned_stub12(void), misaligned_stub13(void), misaligned_stub14(void),
    misaligned_stub15(void);

/* The next stub, calling sym. */
static FARPROC misaligned(FARPROC sym) {
    static void (*const stubs[MISALIGNED_STUBS])(void) = {
        misaligned_stub0,  misaligned_stub1,  misaligned_stub2,  misaligned_stub3,
        misaligned_stub4,  misaligned_stub5,  misaligned_stub6,  misaligned_stub7,
        misaligned_stub8,  misaligned_stub9,  misaligned_stub10, misaligned_stub11,
        misaligned_stub12, misaligned_stub13, misaligned_stub14, misaligned_stub15};
    static int used;
    if (sym == NULL || used == MISALIGNED_STUBS) return NULL;
    misaligned_targets[used] = sym;
    return (FARPROC)stubs[used++];
}
#define ROUTE(sym) misaligned(sym)
#endif
