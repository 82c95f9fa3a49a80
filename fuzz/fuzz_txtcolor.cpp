// txtcolor.def on any text: LoadTxtColorDef reads it (a loose file, as the
// game finds it first), then message texts are coloured with the table, and
// the message state's own text through ColorizeMsgText.
#include <cstring>

#include "harness.h"
#include "kit/cp932.h"
#include "text/msg.h"
#include "text/txtcolor.h"
#include "text/text_blocks.h"

namespace {

std::string gText;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::WorkDir();
    // A story line with the demo's keywords and a few single bytes.
    gText = kit::Cp932("ミナは川辺の桜を見た。12 ミナ abc ミナミナ");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteWorkFile(TXT_COLOR_FILE, data, size);
    if (!LoadTxtColorDef(nullptr)) {
        fuzz::Die("a readable txtcolor.def was refused");
    }
    if (gTxtColor.count < 0 || gTxtColor.count > TXT_COLOR_ENTRY_COUNT) {
        fuzz::Die("the keyword count is outside the table");
    }
    uint8_t colours[256];
    ColorizeText(gText.c_str(), gText.size(), colours, 0);
    // The input's own bytes as a message: every keyword is found in it.
    gMsg = {};
    size_t n = size < sizeof gMsg.text - 1 ? size : sizeof gMsg.text - 1;
    memcpy(gMsg.text, data, n);
    ColorizeMsgText(7);
    return 0;
}
