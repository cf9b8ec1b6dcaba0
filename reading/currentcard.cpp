/*
 * Holds the one shared card and the slot count, which is 60 until set.
 */
#include "reading/currentcard.h"

AnswerCard CurrentCard;
int32_t QuestionCount = 60;
