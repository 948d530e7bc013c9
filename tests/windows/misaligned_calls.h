/*
 * For the C loader on 32-bit Windows: every export it loads is called
 * through a stub that leaves the stack misaligned, as a 32-bit Windows
 * caller may (it guarantees 4 bytes only): 4 bytes off 16 on one call, 8 on
 * the next. Stub i (16 bytes apart) calls misaligned_targets[i] with six
 * argument words copied (__cdecl: the caller removes them); eax comes back.
 */
#if defined(_WIN32) && !defined(_WIN64) && defined(__GNUC__)
FARPROC misaligned_targets[16];
unsigned misaligned_skew = 4;
__asm__(
    ".text\nmisaligned_common:\n pushl %ebp\n movl %esp, %ebp\n andl $-16, %esp\n"
    " subl _misaligned_skew, %esp\n subl $32, %esp\n xorl $12, _misaligned_skew\n"
    " .irp i, 0, 4, 8, 12, 16, 20\n movl 8+\\i(%ebp), %edx\n movl %edx, \\i(%esp)\n .endr\n"
    " call *%ecx\n movl %ebp, %esp\n popl %ebp\n ret\n"
    " .balign 16\n_misaligned_stubs:\n .set stub, 0\n .rept 16\n .balign 16\n"
    " movl _misaligned_targets+4*stub, %ecx\n jmp misaligned_common\n .set stub, stub+1\n .endr\n");
extern const char misaligned_stubs[];

/* The next stub, set to call sym. */
static FARPROC misaligned(FARPROC sym) {
    static int used;
    const char *stub = misaligned_stubs + 16 * used;
    FARPROC routed = NULL;
    if (sym == NULL || used == 16) return NULL;
    misaligned_targets[used++] = sym;
    memcpy(&routed, &stub, sizeof routed);
    return routed;
}
#define ROUTE(sym) misaligned(sym)
#endif
