#include "text/msg.h"

MsgState gMsg;

void RedrawMsgText(int32_t /*full*/) {
    gMsg.redraw = 1;
}
