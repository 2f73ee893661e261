#pragma once
// The setter of an observable property: assigns and emits the change signal only when the
// value differs.
//   void Service::setProgress(double value) { setObservable(this, m_progress, value, &Service::stateChanged); }

template <typename Object, typename T, typename U, typename Signal>
void setObservable(Object* object, T& field, const U& value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    (object->*signal)();
}
