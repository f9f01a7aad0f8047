/*
 * tk_thread: the two thread modes of the toolkit seam. Direct: the model's
 * thread is the toolkit's thread and every call runs where it is made.
 * Marshalled: a host runs the toolkit's loop on its own thread and the
 * model runs on another; a toolkit call of the model's thread is queued
 * for the toolkit's thread and waited for, and an event of a window is
 * queued for the model's thread and waited for, so that an event
 * procedure can still cancel an input or refuse a close. Both sides keep
 * serving the other side's queue while they wait (a two-way rendezvous):
 * a toolkit call that makes a window report an event (setting the text of
 * an input field) has that event's procedure run inside the call, as in
 * the direct mode, while events from the user wait for the model's pump.
 */
#ifndef VORLA_VLTAD_TK_THREAD_H
#define VORLA_VLTAD_TK_THREAD_H

#include <functional>

/* Set by the toolkit layer: marshalled when the loop runs on another
 * thread; wake asks the toolkit's loop to call tk_gui_drain soon; ongui
 * tells whether the calling thread is the toolkit's; dispatch handles one
 * event of the toolkit's loop (false when none waited), used while an
 * event procedure runs a nested modal loop. */
void tk_thread_setup(bool marshalled, void (*wake)(void), bool (*ongui)(void),
                     bool (*dispatch)(void));
bool tk_thread_marshalled();
bool tk_on_toolkit_thread();

/* A model run starts using the toolkit / ends: events raised while no run
 * is attached are dropped, and those waiting are released unrun. */
void tk_thread_attach();
void tk_thread_detach();

/* Model's thread: run fn on the toolkit's thread and wait. */
void tk_on_gui(const std::function<void()> &fn);
/* Toolkit's thread: run fn on the model's thread and wait. */
void tk_on_model(const std::function<void()> &fn);
/* Toolkit's thread: run the calls that wait. */
void tk_gui_drain();

/* Model's thread, marshalled mode: run the events that wait; block until
 * one waits; run events until *flag is set. */
void tk_model_pump();
void tk_model_wait();
void tk_model_until(const bool *flag);

#endif
