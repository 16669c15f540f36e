#pragma once

class sfondochat;

namespace rtmp {
class CallbackTarget;
} // namespace rtmp

// Puts the chat screen's own handlers (public chat, rooms and bans, cams, users leaving) into
// the callback target of its chat connection; the modules above add theirs after it.
void installChatCallbacks(sfondochat &chat, rtmp::CallbackTarget &target);
