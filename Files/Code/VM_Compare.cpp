// The interpreter's comparison (set): mode 1 <, 2 <=, 3 ==, 4 !=, 5 >=, 6 >; pushes a ".b".
#include "Code/VM_Operators.h"
#include "Runner/Runner_Error.h"

VM_HANDLER(DoSet) {
    (void)operand;
    uint32_t right = VM_Type1(word), left = VM_Type2(word);
    int rs = VM_ItemSize(right), ls = VM_ItemSize(left);
    uint32_t mode = (word >> 8) & 0xF;
    double ld, rd;
    int size;
    if (mode >= 1 && mode <= 6 && VM_ReadRealPair(sp, word, frame, &ld, &rd, &size)) {
        bool result = mode == 1 ? ld < rd : mode == 2 ? ld <= rd : mode == 3 ? ld == rd : mode == 4 ? ld != rd
                    : mode == 5 ? ld >= rd : ld > rd;
        uint8_t* top = sp + size + 16 - 4;
        VM_Store<int32_t>(top, result ? 1 : 0);
        return top;
    }
    VMNumber r, l;
    if (rs == 0 || ls == 0 || mode < 1 || mode > 6) {
        VMError(frame, "DoSet :: Execution Engine type error");
        return sp;
    }
    if (!VM_CanPop(sp, frame, static_cast<size_t>(rs + ls))) return sp;
    if (!VM_ReadNumber(sp, right, &r) || !VM_ReadNumber(sp + rs, left, &l)) {
        VMError(frame, "DoSet :: Execution Engine type error");
        return sp;
    }
    bool ints = r.isInt && l.isInt;
    int c = ints ? (l.i < r.i ? -1 : l.i > r.i ? 1 : 0) : (l.d < r.d ? -1 : l.d > r.d ? 1 : (l.d == r.d ? 0 : 2));
    bool result;
    switch (mode) {
    case 1: result = c == -1; break;
    case 2: result = c == -1 || c == 0; break;
    case 3: result = c == 0; break;
    case 4: result = c != 0; break;
    case 5: result = c == 1 || c == 0; break;
    default: result = c == 1; break;
    }
    VMNumber out{};
    out.isInt = true;
    out.i = result ? 1 : 0;
    uint8_t* top = VM_PushNumber(sp, frame, static_cast<size_t>(rs + ls), VM_TYPE_B, out);
    return top ? top : frame->stackBase;
}
