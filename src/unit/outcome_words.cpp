// SPDX-License-Identifier: GPL-3.0-or-later
#include "unit/outcome_words.h"

#include <cctype>

namespace {

constexpr const char* kSentWord = "sent";
constexpr const char* kEchoWord = "echo skipped";

}  // namespace

std::string OutcomeWord(LinkOutcome outcome, uint8_t exceptionCode) {
    switch (outcome) {
        case LinkOutcome::Good:
            return "good";
        case LinkOutcome::NoReply:
            return "no reply";
        case LinkOutcome::Damaged:
            return "damaged reply";
        case LinkOutcome::Exception:
            return "exception " + std::to_string(exceptionCode);
    }
    return "no reply";
}

std::string DamageWord(DamageReason reason) {
    switch (reason) {
        case DamageReason::None:
            return "";
        case DamageReason::CutShort:
            return "cut short";
        case DamageReason::Crc:
            return "bad CRC";
        case DamageReason::WrongFunction:
            return "wrong function";
        case DamageReason::WrongByteCount:
            return "wrong byte count";
        case DamageReason::WrongEcho:
            return "wrong echo";
        case DamageReason::TooLong:
            return "too long";
    }
    return "";
}

std::string OutcomeWithReason(LinkOutcome outcome, uint8_t exceptionCode, DamageReason reason) {
    const std::string word = OutcomeWord(outcome, exceptionCode);
    if (outcome != LinkOutcome::Damaged || reason == DamageReason::None) return word;
    return word + " (" + DamageWord(reason) + ")";
}

std::string FrameWord(const LinkFrame& frame) {
    switch (frame.kind) {
        case FrameKind::Request:
            return kSentWord;
        case FrameKind::Reply:
            return OutcomeWord(LinkOutcome::Good);
        case FrameKind::DamagedReply:
            return OutcomeWithReason(LinkOutcome::Damaged, 0, frame.damage);
        case FrameKind::ExceptionReply:
            return OutcomeWord(LinkOutcome::Exception, frame.exceptionCode);
        case FrameKind::EchoSkipped:
            return kEchoWord;
        case FrameKind::NoReply:
            return OutcomeWord(LinkOutcome::NoReply) + " after " + std::to_string(kMaxAttempts) +
                   " attempts";
    }
    return {};
}

std::string Capitalised(std::string word) {
    if (!word.empty()) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return word;
}
