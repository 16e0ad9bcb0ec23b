// The signature units' work in a program that signs: registers the signing and verification
// tasks and hands their work to the batch runs. Programs that call it map the signature library.
#pragma once

void RegisterSignatureBatchWork();
