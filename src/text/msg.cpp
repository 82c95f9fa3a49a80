#include "text/msg.h"

MsgState gMsg;
int32_t gMsgStepFrames;
int32_t gMsgReblend;

// Placeholders until the reveal is built.
MsgMetrics GetMsgMetrics(int32_t /*sizeMode*/) {
    return {11, 22, 48, 3, 26};
}
int32_t CountMsgBytes(const char* /*text*/, int32_t /*n*/) {
    return 0;
}
int32_t CountMsgBytesByTime(const char* /*text*/, uint32_t /*start*/, int32_t /*duration*/) {
    return 0;
}
MsgStep GetMsgStep(int32_t /*speed*/, int32_t /*stepFrames*/, int32_t /*frames*/,
                   int32_t /*shown*/) {
    return {0, 0};
}
MsgSegment NextMsgSegment(const char* /*chunk*/, int32_t len, int32_t /*col*/,
                          int32_t /*lineBytes*/) {
    return {len, len, 0, 0};
}
void DrawMsgText(int32_t /*frames*/, int32_t /*force*/) {}

void RedrawMsgText(int32_t /*mode*/) {
    gMsg.redraw = 1;
}
