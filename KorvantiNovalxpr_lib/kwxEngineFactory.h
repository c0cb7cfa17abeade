#pragma once
// The engine factory shared by the three deliverables: creates the edition
// engine in the precision the option "qualitymode" asks for, starts it and
// makes it the wrapper's current engine; destroys it again at shut-down.
class kwxFormatWrapper;

void createOurNativePlug(kwxFormatWrapper* wrapper);
void destroyOurNativePlug(kwxFormatWrapper* wrapper);
