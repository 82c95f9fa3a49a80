#include "text/msg.h"

MsgState gMsg;
