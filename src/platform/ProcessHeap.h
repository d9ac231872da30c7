#pragma once
// The heap's settings for a program that handles texts of many megabytes (an estimate of a
// thousand objects is some 14 MB of JSON, and its save makes five or six copies of that size
// on the way to the server).
//
// By default the C library serves a block of that size by mapping fresh pages and gives them
// back when the block is freed, so every copy of every save touches its pages for the first
// time again; on a virtual machine those page faults were the larger part of the save's own
// time. Kept in the heap, the blocks are reused from one save to the next.
//
// Called once at the start of each program, before its first large allocation.
void KeepLargeBlocksInHeap();
