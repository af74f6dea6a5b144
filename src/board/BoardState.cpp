/*
 * Hands out the process's one BoardState, built at first use.
 */
#include "board/BoardState.h"

namespace kz {

BoardState &boardState()
{
    static BoardState state;
    return state;
}

} // namespace kz
