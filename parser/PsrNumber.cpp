// Number words that end at their zero byte: the words of the tech file,
// which its parser zero-terminates in place, and the command-line options.
// The one-pass readers themselves are templates of the header.
#include "parser/PsrNumber.h"

cbool PsrNumber::readInt(cchar* text, long long& value)
{
    return readInt<ZeroEnd>(text, value) != nullptr;
}

cbool PsrNumber::readReal(cchar* text, double& value)
{
    return readReal<ZeroEnd>(text, value) != nullptr;
}
